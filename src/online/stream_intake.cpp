// A remote side's batches and updates into its lockstep stream.
#include "online/stream_intake.hpp"

#include <cstdint>

namespace online {

bool take_batch(Lockstep& lockstep, std::size_t stream, const EventBatch& batch) {
  // A repeat in an update may have brought some of it already.
  if (batch.first_seq > lockstep.stream_events(stream) + 1) return false;
  for (std::size_t i = 0; i < batch.events.size(); ++i) {
    lockstep.stream_event(stream, batch.first_seq + static_cast<std::uint32_t>(i), batch.events[i]);
  }
  return true;
}

void take_update(Lockstep& lockstep, std::size_t stream, const Update& update) {
  for (std::size_t i = 0; i < update.recent.size(); ++i) {
    lockstep.stream_event(stream, update.first_seq + static_cast<std::uint32_t>(i),
                          update.recent[i]);
  }
  lockstep.stream_progress(stream, update.progress_ns, update.events_sent);
}

}  // namespace online
