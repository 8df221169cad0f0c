// libFuzzer target for the relay's message handling: the bytes are a run of
// client events (connect, text, binary, gone, time passing) for a handful
// of clients, played into the relay's rules. It must never crash, never
// send to nor close a client it has already closed, and keep its counts
// inside its bounds. scripts/fuzz-relay runs it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "relay/relay.hpp"

namespace {

class CheckingOutbox : public relay::Outbox {
 public:
  void send(relay::ClientId client, const relay::Outgoing& message) override {
    if (closed.contains(client) || !connected.contains(client) || !message.bytes) std::abort();
  }
  void close(relay::ClientId client, std::uint16_t, std::string_view reason) override {
    if (!closed.insert(client).second || reason.empty()) std::abort();
  }
  std::set<relay::ClientId> connected;
  std::set<relay::ClientId> closed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  relay::Limits limits;
  limits.max_message_bytes = 64;
  limits.max_messages_per_second = 20;
  limits.max_clients_per_address = 5;
  limits.max_matches = 3;
  limits.max_spectators = 2;
  limits.max_history_bytes = 100;
  CheckingOutbox outbox;
  // Few codes, so joins and watches by a guessed code find matches.
  std::uint64_t next_code = 0;
  relay::Relay relay(limits, outbox, [&] { return relay::MatchCode{next_code++ % 4}; });
  relay::Clock::time_point now{};
  relay::ClientId next_client = 1;

  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t op = data[at] % 6;
    const std::uint8_t arg = data[at + 1];
    at += 2;
    const relay::ClientId client = 1 + arg % 8;
    switch (op) {
      case 0: {
        const relay::ClientId id = next_client++;
        outbox.connected.insert(id);
        relay.connected(id, "192.0.2." + std::to_string(arg % 3), now);
        break;
      }
      case 1:
      case 2: {
        const std::size_t length = at < size ? std::min<std::size_t>(data[at], size - at - 1) : 0;
        const std::span<const std::uint8_t> message =
            at < size ? std::span<const std::uint8_t>(data + at + 1, length)
                      : std::span<const std::uint8_t>();
        at += at < size ? 1 + length : 0;
        if (outbox.connected.contains(client) && !outbox.closed.contains(client)) {
          relay.received(client, op == 1, message, now);
        }
        break;
      }
      case 3:
        if (outbox.connected.contains(client) && !outbox.closed.contains(client)) {
          outbox.closed.insert(client);
          relay.disconnected(client, now);
        }
        break;
      case 4:
        now += std::chrono::seconds(arg * 4);
        relay.tick(now);
        break;
      case 5:
        now += std::chrono::milliseconds(arg);
        break;
    }
    const relay::Relay::Counts counts = relay.counts();
    if (counts.matches > limits.max_matches || counts.playing > counts.matches ||
        counts.history_bytes > limits.max_matches * limits.max_history_bytes ||
        counts.spectators > counts.matches * limits.max_spectators ||
        counts.clients > outbox.connected.size() - outbox.closed.size()) {
      std::abort();
    }
  }
  relay.close_all("the end");
  if (relay.counts().clients != 0) std::abort();
  return 0;
}
