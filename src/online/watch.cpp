// The spectator's watch: the players' messages into an observing lockstep,
// the gate's waits and the ways a watch ends.
#include "online/watch.hpp"

#include <algorithm>
#include <ostream>

#include "online/display_hash.hpp"
#include "online/handshake.hpp"
#include "online/link_news.hpp"
#include "online/peer_message.hpp"
#include "online/stream_intake.hpp"
#include "relay/relay_wire.hpp"
#include "services/exit_status.hpp"
#include "services/service_error.hpp"

namespace online {

namespace {

// A late spectator lands this far behind the slower player (at most the
// players' input delay, so both players' keys for it are already here) ...
constexpr std::int64_t kCatchUpShortNs = 10 * 50'000'000LL;
// ... and only when the match stands this far ahead of it.
constexpr std::int64_t kCatchUpFromNs = 1'000'000'000LL;

// Streams count from 0 and players from 1: stream 0 is the host, shown as PLAYER 1, and stream 1
// the joiner, PLAYER 2.
std::string player_name(std::size_t stream) {
  return "PLAYER " + std::to_string(stream + 1);
}

}  // namespace

Watch::Watch(WatchSettings settings, std::unique_ptr<Link> link)
    : settings_(std::move(settings)),
      link_(std::move(link)),
      liveness_("the players", true, settings_.silence_timeout, settings_.notes) {}

Watch::~Watch() = default;

std::string Watch::code_text() const {
  return relay::shown(settings_.match_code);
}

// Keeps the first reason and drops later ones. It only records: open() does the throwing, so a
// failure met while serving messages shows at the next call of the gate.
void Watch::fail(std::string reason) {
  if (!failure_) failure_ = std::move(reason);
}

// failure_ must be set before this is called, as it is read here without a check.
void Watch::end_watch() {
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitFailure,
                             "zepra: " + *failure_};
}

bool Watch::type(const services::Keystroke& keystroke) {
  // A spectator types nothing into the game; Esc gives up a wait for the
  // match to begin.
  if (!on_ && keystroke == services::Keystroke::character(27)) cancelled_ = true;
  return true;
}

// ---- Receiving ----

bool Watch::serve(std::chrono::nanoseconds longest) {
  const bool news = take_news(Clock::now() + std::chrono::duration_cast<Clock::duration>(longest));
  // A cancel counts as news, so Esc is reported even when no message came.
  return news || cancelled_;
}

// The first callback stops the intake at the first failure. The second reports a closed link as
// news once, when it is first seen, but asks to stop on each later look too.
bool Watch::take_news(Clock::time_point until) {
  return take_link_news(
      *link_, until,
      [this](const std::vector<std::uint8_t>& message) {
        liveness_.heard(Clock::now());
        handle_packet(message);
        return !failure_;
      },
      [this] {
        LinkLook look;
        if (!link_ended_) {
          follow_link_state();
          look.news = link_ended_.has_value();
        }
        look.stop = link_ended_.has_value();
        return look;
      });
}

void Watch::follow_link_state() {
  // The reason goes into link_ended_ and not into failure_, because open() ends at once on a
  // failure but after a closed link still plays out the events already taken.
  if (link_->state() == Link::State::Closed) link_ended_ = link_->closed_reason();
}

void Watch::handle_packet(const std::vector<std::uint8_t>& bytes) {
  if (failure_ || bytes.empty()) return;
  // The first byte is the relay's and tells whose message it is; the player's own bytes start at
  // the second, hence subspan(1).
  const std::size_t stream = (bytes[0] & relay::kFromJoiner) != 0 ? 1 : 0;
  if (std::optional<std::string> reason =
          take_peer_message(std::span(bytes).subspan(1), player_name(stream),
                            [&](const Message& message) { handle(stream, message); })) {
    fail(std::move(*reason));
  }
}

// Handshake messages are in turn only until on_ is set: Hello from stream 1, Welcome and Refusal
// from stream 0. Events need on_, and an early update is dropped. A message out of turn ends the
// watch in the sender's name.
void Watch::handle(std::size_t stream, const Message& message) {
  const auto out_of_turn = [&] { fail(player_name(stream) + " sent a message out of turn"); };
  if (std::holds_alternative<Hello>(message)) {
    if (stream != 1 || on_) out_of_turn();
    return;  // the host judges it; its answer says what came of it
  }
  if (const auto* welcome = std::get_if<Welcome>(&message)) {
    if (stream != 0 || on_) return out_of_turn();
    // on_ is set only past this check, so events of a match with another version do not reach the
    // lockstep.
    if (!same_version(welcome->protocol, welcome->version, settings_.version)) {
      fail("the match runs " + version_text(welcome->version, welcome->protocol) + ", this is " +
           version_text(settings_.version, kProtocol) + "; a spectator needs the players' version");
      return;
    }
    on_ = true;
    return;
  }
  if (std::holds_alternative<Refusal>(message)) {
    if (stream != 0 || on_) return out_of_turn();
    fail("the host refused PLAYER 2 (another version): there is no match to watch");
    return;
  }
  if (!on_) {
    // Updates may overtake the welcome; events never do.
    if (std::holds_alternative<Update>(message)) return;
    return out_of_turn();
  }
  if (const auto* batch = std::get_if<EventBatch>(&message)) {
    if (!take_batch(lockstep_, stream, *batch)) {
      fail(player_name(stream) + " sent its events out of order");
    }
    return;
  }
  // Update is the one alternative left. A type added to Message needs its own branch above, or
  // std::get throws here.
  take_update(lockstep_, stream, std::get<Update>(message));
  heard_update_[stream] = true;
}

// ---- The gate and the source ----

bool Watch::open(const keys::HostMoment& now, const services::Machine& machine, keys::LocalTyping) {
  // Kept for catch_up_to(), which is given no machine.
  machine_now_ns_ = machine.now_ns();
  take_news(Clock::now());
  const Clock::time_point at = Clock::now();
  // Judged after the news is taken, so a welcome that has just come wins over Esc, and before the
  // failures, so giving up the wait exits with success even when the link has closed meanwhile.
  if (cancelled_ && !on_) {
    throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitSuccess,
                               "zepra: stopped waiting for the match " + code_text()};
  }
  // Before the match is on there is nothing to play out, so a closed link fails at once. Later it
  // matters only when the lockstep has to wait, further down.
  if (!failure_ && !on_ && link_ended_) fail(*link_ended_);
  if (!failure_ && on_ && !link_ended_) {
    if (const std::optional<std::string> gone = liveness_.gone(at)) fail(*gone);
  }
  if (!failure_ && !on_ && settings_.wait_for_start && at - started_ > *settings_.wait_for_start) {
    fail("the match " + code_text() + " did not begin within " +
         std::to_string(settings_.wait_for_start->count() / 1000) + " s");
  }
  if (failure_) end_watch();
  if (settings_.notes != nullptr && !on_noted_ && (on_ || link_->state() == Link::State::Open)) {
    // The relay has taken this side in: the stream follows.
    *settings_.notes << "zepra: watching the match " << code_text() << std::endl;
    on_noted_ = true;
  }
  if (!on_) return false;
  if (!link_ended_) liveness_.note_quiet(at);
  gate_wait_.asked(now, at);
  std::vector<WireEvent> nothing;
  Lockstep::Verdict verdict = Lockstep::Verdict::Wait;
  try {
    // The display is hashed only at a resting prompt; any other call passes 0. This side types
    // nothing, hence Never and the empty list.
    verdict =
        lockstep_.check(now, machine.now_ns(), now.resting ? display_hash(machine.display()) : 0,
                        keys::LocalTyping::Never, nothing);
  } catch (const LockstepError& error) {
    fail(std::string(error.what()) + "; the trace and the recording are kept");
    end_watch();
  }
  if (verdict == Lockstep::Verdict::BothFinished) {
    throw services::ProgramEnd{
        services::ProgramEnd::Reason::HostStopped, services::kExitSuccess, {}};
  }
  if (verdict == Lockstep::Verdict::Wait) {
    gate_wait_.held();
    // Whatever came before the end has been played out: say why it ends.
    if (link_ended_) {
      fail(*link_ended_);
      end_watch();
    }
    return false;
  }
  gate_wait_.went(at);
  return true;
}

void Watch::at_moment(const keys::HostMoment& now, const services::Machine& machine,
                      keys::KeySink& sink) {
  machine_now_ns_ = machine.now_ns();
  if (on_) lockstep_.place(now, machine.now_ns(), sink);
}

// Gives a time at most once. With the players at 5.0 s and 4.8 s and this side at 0, the slower
// one counts: 4.8 s is at least 1 s ahead, so the result is 4.3 s.
std::optional<std::int64_t> Watch::catch_up_to() {
  if (caught_up_ || !on_ || !heard_update_[0] || !heard_update_[1]) return std::nullopt;
  // Set before the distance is tested, so a match found less than 1 s ahead uses up the one chance
  // as well.
  caught_up_ = true;
  const std::int64_t match_at =
      std::min(lockstep_.stream_progress_ns(0), lockstep_.stream_progress_ns(1));
  if (match_at - machine_now_ns_ < kCatchUpFromNs) return std::nullopt;
  return match_at - kCatchUpShortNs;
}

std::string Watch::status() const {
  const std::string code = code_text();
  if (!on_) {
    if (link_->state() == Link::State::Waiting) {
      return "asking the relay " + settings_.relay.shown() + " to watch the match " + code +
             " (Esc cancels)";
    }
    return "watching the match " + code + ": waiting for it to begin (Esc cancels)";
  }
  const Clock::time_point at = Clock::now();
  // A closed link leaves what came before it to play out: still watching.
  if ((!link_ended_ && liveness_.shows_silence(at)) || gate_wait_.shows_waiting(at)) {
    return "watching the match " + code + ": waiting for the players";
  }
  return "watching the match " + code + " at the relay " + settings_.relay.shown();
}

void Watch::finish() {
  link_->close(std::chrono::milliseconds(0));
}

}  // namespace online
