// libFuzzer target for what a peer can send: decode any bytes as a message;
// a message that decodes must encode back to the same bytes, and its events
// and progress, fed to the lockstep rules as the peer's, may be refused
// (LockstepError) but never crash or hang. scripts/fuzz-messages runs it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "online/lockstep.hpp"
#include "online/wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const online::Decoded decoded = online::decode(bytes);
  if (!decoded.message) {
    if (decoded.error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::vector<std::uint8_t> again = online::encode(*decoded.message);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();

  online::Lockstep lockstep(true);
  try {
    if (const auto* batch = std::get_if<online::EventBatch>(&*decoded.message)) {
      for (std::size_t i = 0; i < batch->events.size(); ++i) {
        lockstep.peer_event(batch->first_seq + static_cast<std::uint32_t>(i), batch->events[i]);
      }
    } else if (const auto* update = std::get_if<online::Update>(&*decoded.message)) {
      for (std::size_t i = 0; i < update->recent.size(); ++i) {
        lockstep.peer_event(update->first_seq + static_cast<std::uint32_t>(i), update->recent[i]);
      }
      lockstep.peer_progress(update->progress_ns, update->events_sent);
    }
  } catch (const online::LockstepError&) {
    // Refused, as it should be.
  }
  return 0;
}
