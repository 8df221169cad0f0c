// The pair, one byte of operation at a time; see lockstep_pair.hpp.
#include "fuzz/lockstep_pair.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "keys/host_moment.hpp"
#include "online/cycle_keys.hpp"
#include "online/lockstep.hpp"
#include "online/wire.hpp"

namespace online {

namespace {

constexpr std::int64_t kStepNs = 50'000'000;
// What an honest player of each side may type: its cycle's keys and shared
// ones (prompt answers, R, B, a key the game ignores).
constexpr std::string_view kHostKeys = "WZADQERBYNn x";
constexpr std::string_view kJoinerKeys = "824679RBYNy x";

struct Placed {
  std::uint64_t polls;
  std::uint8_t code;  // 0: the break key
  bool operator==(const Placed&) const = default;
};

class Log final : public keys::KeySink {
 public:
  Log(std::vector<Placed>& placed, std::uint64_t polls) : placed_(placed), polls_(polls) {}
  bool type(const services::Keystroke& keystroke) override {
    placed_.push_back({polls_, keystroke.code});
    return true;
  }
  void press_break() override { placed_.push_back({polls_, 0}); }

 private:
  std::vector<Placed>& placed_;
  std::uint64_t polls_;
};

struct Side {
  explicit Side(bool host) : lockstep(host), cycle(host ? 1 : 2) {}
  Lockstep lockstep;
  int cycle;
  std::int64_t now_ns = 0;
  std::uint64_t polls = 0;
  std::vector<WireEvent> outbox;
  std::uint32_t delivered = 0;
  std::string own_keys_typed;  // this side's cycle keys, in order
  std::vector<Placed> placed;

  void type(char code) {
    const services::Keystroke keystroke =
        services::Keystroke::character(static_cast<std::uint8_t>(code));
    if (cycle_of(keystroke) == cycle) own_keys_typed += code;
    outbox.push_back(lockstep.local_key(keystroke, now_ns));
  }
  void step() {
    keys::HostMoment at;
    at.moment = polls;
    at.polls_done = polls;
    at.before_poll = true;
    std::vector<WireEvent> words;
    if (lockstep.check(at, now_ns, 0, keys::LocalTyping::Maybe, words) != Lockstep::Verdict::Go) {
      return;
    }
    outbox.insert(outbox.end(), words.begin(), words.end());
    Log log(placed, polls);
    lockstep.place(at, now_ns, log);
    ++polls;
    now_ns += kStepNs;
  }
  // The keys of its own cycle this side has placed: only what it typed.
  bool placed_only_own_keys() const {
    std::string own;
    for (const Placed& key : placed) {
      if (cycle_of(services::Keystroke::character(key.code)) == cycle) {
        own += static_cast<char>(key.code);
      }
    }
    return own_keys_typed.starts_with(own);
  }
};

// Honest traffic: the events not yet sent, in order, the last few again
// (as an update repeats them), and the progress.
void deliver(Side& from, Side& to) {
  const std::uint32_t first_repeat =
      from.delivered > kMaxRepeatedEvents ? from.delivered - kMaxRepeatedEvents : 0;
  for (std::uint32_t seq = first_repeat; seq < from.outbox.size(); ++seq) {
    to.lockstep.peer_event(seq + 1, from.outbox[seq]);
  }
  from.delivered = static_cast<std::uint32_t>(from.outbox.size());
  to.lockstep.peer_progress(from.lockstep.local_progress(from.now_ns), from.delivered);
}

// A message from anyone, to the host as the joiner's, taken as the session
// takes it; false when the session would end there.
bool take_foreign(Side& host, const Message& message) {
  if (const auto* batch = std::get_if<EventBatch>(&message)) {
    if (batch->first_seq > host.lockstep.peer_events() + 1) return false;
    for (std::size_t i = 0; i < batch->events.size(); ++i) {
      host.lockstep.peer_event(batch->first_seq + static_cast<std::uint32_t>(i), batch->events[i]);
    }
    return true;
  }
  if (const auto* update = std::get_if<Update>(&message)) {
    for (std::size_t i = 0; i < update->recent.size(); ++i) {
      host.lockstep.peer_event(update->first_seq + static_cast<std::uint32_t>(i),
                               update->recent[i]);
    }
    host.lockstep.peer_progress(update->progress_ns, update->events_sent);
    return true;
  }
  return false;  // a handshake message once connected: out of turn
}

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool empty() const { return at_ >= bytes_.size(); }
  std::uint8_t next() { return empty() ? 0 : bytes_[at_++]; }
  std::span<const std::uint8_t> take(std::size_t count) {
    count = std::min(count, bytes_.size() - at_);
    const auto taken = bytes_.subspan(at_, count);
    at_ += count;
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

PairVerdict play_lockstep_pair(std::span<const std::uint8_t> input) {
  PairVerdict verdict;
  Side host(true);
  Side joiner(false);
  bool foreign = false;
  Bytes bytes(input);
  try {
    while (!bytes.empty() && verdict.broken.empty() && !verdict.refused) {
      const std::uint8_t op = bytes.next();
      switch (op % 9) {
        case 0:
          host.type(kHostKeys[bytes.next() % kHostKeys.size()]);
          break;
        case 1:
          joiner.type(kJoinerKeys[bytes.next() % kJoinerKeys.size()]);
          break;
        case 2:
          host.step();
          break;
        case 3:
          joiner.step();
          break;
        case 4:
          deliver(host, joiner);
          break;
        case 5:
          deliver(joiner, host);
          break;
        case 6: {
          const std::uint8_t how = bytes.next();
          Side& side = (how & 1) != 0 ? joiner : host;
          side.lockstep.set_delay_ns((1 + (how >> 1) % 10) * kStepNs);
          break;
        }
        case 7: {
          Side& side = (bytes.next() & 1) != 0 ? joiner : host;
          side.outbox.push_back(side.lockstep.local_break(side.now_ns));
          break;
        }
        case 8: {
          const std::size_t size = bytes.next() | (static_cast<std::size_t>(bytes.next()) << 8);
          const std::span<const std::uint8_t> message = bytes.take(size);
          const Decoded decoded = decode(message);
          if (!decoded.message) {
            if (decoded.error.empty()) verdict.broken = "a refusal that says nothing";
            verdict.refused = true;
            break;
          }
          const std::vector<std::uint8_t> again = encode(*decoded.message);
          if (!std::equal(again.begin(), again.end(), message.begin(), message.end())) {
            verdict.broken = "a message that does not encode back to its bytes";
            break;
          }
          foreign = true;
          if (!take_foreign(host, *decoded.message)) verdict.refused = true;
          break;
        }
      }
      if (!host.placed_only_own_keys())
        verdict.broken = "the host placed a cycle 1 key it never typed";
      if (!joiner.placed_only_own_keys()) {
        verdict.broken = "the joiner placed a cycle 2 key it never typed";
      }
    }
  } catch (const LockstepError& error) {
    // Refused, as the session would refuse it; honest traffic never is.
    if (!foreign) verdict.broken = std::string("honest play refused: ") + error.what();
    verdict.refused = true;
  }
  if (verdict.broken.empty() && !foreign) {
    // Both have passed these polls: they must have placed the same there.
    const std::uint64_t both_passed = std::min(host.polls, joiner.polls);
    auto before = [both_passed](std::vector<Placed> placed) {
      std::erase_if(placed, [both_passed](const Placed& key) { return key.polls >= both_passed; });
      return placed;
    };
    if (before(host.placed) != before(joiner.placed)) {
      verdict.broken = "the two sides placed different keys";
    }
  }
  return verdict;
}

}  // namespace online
