// The session: the lockstep and its one peer channel as a host's sink, gate
// and source; the answered prompt's hold, and the status.
#include "online/session.hpp"

#include <algorithm>
#include <cmath>

#include "online/cycle_keys.hpp"
#include "online/display_hash.hpp"
#include "online/link_timing.hpp"
#include "online/stream_intake.hpp"
#include "services/service_error.hpp"

namespace online {

namespace {

PeerChannelSettings channel_settings(const SessionSettings& settings) {
  PeerChannelSettings channel;
  channel.hosting = settings.hosting;
  channel.version = settings.version;
  channel.peer_timeout = settings.peer_timeout;
  channel.wait_for_join = settings.wait_for_join;
  channel.reach = settings.address + ":" + std::to_string(settings.port);
  channel.notes = settings.notes;
  return channel;
}

}  // namespace

int Session::delay_steps_for(double round_trip_ms, int loss_permille) {
  return LinkTiming::delay_steps_for(round_trip_ms, loss_permille);
}

Session::Session(SessionSettings settings, std::unique_ptr<Link> link)
    : settings_(std::move(settings)),
      lockstep_(settings_.hosting),
      channel_(channel_settings(settings_), std::move(link), *this),
      relay_link_(channel_.link().relay()) {
  use_delay_steps(channel_.timing().delay_steps());
}

Session::~Session() = default;

int Session::peer_cycle() const {
  return settings_.hosting ? 2 : 1;
}

void Session::end_session() {
  if (cancelled_) {
    throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitSuccess,
                               "zepra: cancelled before " + channel_.peer_name() + " joined"};
  }
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitFailure,
                             "zepra: " + *channel_.failure()};
}

// ---- What the channel hands the lockstep ----

bool Session::take_batch(const EventBatch& batch) {
  return online::take_batch(lockstep_, lockstep_.peer_stream(), batch);
}

void Session::take_update(const Update& update) {
  online::take_update(lockstep_, lockstep_.peer_stream(), update);
}

std::pair<std::int64_t, std::uint32_t> Session::peer_position() const {
  return {lockstep_.peer_progress_ns(), lockstep_.peer_events()};
}

std::optional<std::int64_t> Session::local_progress() {
  if (machine_ == nullptr) return std::nullopt;
  return lockstep_.local_progress(machine_->now_ns());
}

// ---- The local side's keys ----

bool Session::type(const services::Keystroke& keystroke) {
  if (!channel_.connected()) {
    // Esc cancels the wait for the peer; other keys have no game to go to.
    if (keystroke == services::Keystroke::character(27)) cancelled_ = true;
    return true;
  }
  if (machine_ == nullptr || channel_.failure()) return true;
  // Each player steers only their own cycle.
  if (cycle_of(keystroke) == peer_cycle()) return true;
  channel_.send_event(lockstep_.local_key(keystroke, machine_->now_ns()));
  return true;
}

void Session::press_break() {
  if (!channel_.connected() || machine_ == nullptr || channel_.failure()) return;
  channel_.send_event(lockstep_.local_break(machine_->now_ns()));
}

// ---- Serving the link ----

bool Session::serve(std::chrono::nanoseconds longest) {
  const Clock::time_point until =
      std::min(Clock::now() + std::chrono::duration_cast<Clock::duration>(longest), next_wake());
  const bool news = channel_.take_news(until);
  note_match_code();
  channel_.send_update_if_due(false, news);
  const bool hold_over = hold_until_ && Clock::now() >= *hold_until_;
  return news || hold_over || cancelled_;
}

std::chrono::nanoseconds Session::serve_within() const {
  const auto left = next_wake() - Clock::now();
  return std::clamp<std::chrono::nanoseconds>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(left), std::chrono::nanoseconds(0),
      Link::kLongestRest);
}

Session::Clock::time_point Session::next_wake() const {
  Clock::time_point wake = channel_.next_wake();
  if (hold_until_) wake = std::min(wake, *hold_until_);
  return wake;
}

std::uint64_t Session::rest_hash(const keys::HostMoment& now, const services::Machine& machine) {
  // The machine stands still through a rest, and so does its display: one
  // hash a rest, however often a window asks the gate while it waits there.
  if (hashed_at_ != now) {
    hashed_at_ = now;
    rest_hash_ = display_hash(machine.display());
  }
  return rest_hash_;
}

// ---- The gate and the source ----

bool Session::open(const keys::HostMoment& now, const services::Machine& machine,
                   keys::LocalTyping typing) {
  machine_ = &machine;
  channel_.take_news(Clock::now());
  note_match_code();
  const Clock::time_point at = Clock::now();
  if (cancelled_ && !channel_.connected()) end_session();
  channel_.keep_time(at);
  if (channel_.failure()) end_session();
  if (!channel_.connected()) return false;
  channel_.adapt_delay(at);
  channel_.send_update_if_due(false);

  gate_wait_.asked(now, at);
  std::vector<WireEvent> to_send;
  Lockstep::Verdict verdict = Lockstep::Verdict::Wait;
  try {
    verdict = lockstep_.check(now, machine.now_ns(), now.resting ? rest_hash(now, machine) : 0,
                              typing, to_send);
  } catch (const LockstepError& error) {
    channel_.fail(std::string(error.what()) + "; the trace and the recording are kept");
    end_session();
  }
  for (const WireEvent& event : to_send) channel_.send_event(event);
  if (!to_send.empty()) spoke_at_ = at;
  if (verdict == Lockstep::Verdict::BothFinished) {
    throw services::ProgramEnd{
        services::ProgramEnd::Reason::HostStopped, services::kExitSuccess, {}};
  }
  if (verdict == Lockstep::Verdict::Wait) {
    gate_wait_.held();
    if (channel_.peer_left()) {
      channel_.fail(channel_.peer_name() + " left the game");
      end_session();
    }
    // Held for the peer, which keeps talking but does not move on (its
    // progress stands, or it never answers this side's word at a prompt):
    // the silence timeout cannot see it, this does. The hold counts from
    // the last of: this moment's start, the peer's last step forward, this
    // side's word. A prompt where nobody has typed is no such hold: two
    // idle players may wait for ever.
    const bool held_by_peer = !now.resting || lockstep_.awaits_answer(now.polls_done);
    if (held_by_peer && channel_.stuck(at, std::max(gate_wait_.since(), spoke_at_))) {
      end_session();
    }
    return false;
  }
  if (now.resting && lockstep_.answered_peer() && held_rest_ != now.polls_done) {
    // The peer has waited a one-way trip for this answer already: wait as
    // long, so that both leave the prompt together.
    if (!hold_until_) {
      hold_until_ =
          at +
          std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double, std::milli>(channel_.timing().round_trip_ms() / 2.0));
    }
    if (at < *hold_until_) {
      gate_wait_.held();
      return false;
    }
    held_rest_ = now.polls_done;
    hold_until_.reset();
  }
  if (now.resting) answered_a_prompt_ = true;
  if (!now.resting) {
    // Before the first prompt is answered the sides are still meeting
    // (the first progress comes a round trip after the handshake): not a
    // stall of play.
    const double waited_ms =
        std::chrono::duration<double, std::milli>(at - gate_wait_.since()).count();
    if (waited_ms >= 1.0 && answered_a_prompt_) stalls_ms_.push_back(waited_ms);
  }
  gate_wait_.went(at);
  return true;
}

void Session::at_moment(const keys::HostMoment& now, const services::Machine& machine,
                        keys::KeySink& sink) {
  machine_ = &machine;
  if (channel_.connected()) lockstep_.place(now, machine.now_ns(), sink);
}

void Session::note_match_code() {
  if (relay_link_ == nullptr || match_code_noted_ || !settings_.hosting) return;
  const std::string code = relay_link_->match_code();
  if (code.empty()) return;
  match_code_noted_ = true;
  if (settings_.notes != nullptr) *settings_.notes << "match code: " << code << std::endl;
}

std::string Session::status() const {
  if (!channel_.connected() && relay_link_ != nullptr && settings_.relay) {
    const std::string code = relay_link_->match_code();
    if (!settings_.hosting) {
      return "joining the match " + code + " at the relay " + settings_.relay->shown() +
             " (Esc cancels)";
    }
    if (code.empty()) {
      return "asking the relay " + settings_.relay->shown() + " for a match code (Esc cancels)";
    }
    return "match code " + code + ": waiting for PLAYER 2 to join (Esc cancels)";
  }
  if (!channel_.connected()) {
    if (settings_.hosting) {
      return "waiting for PLAYER 2 to join on port " + std::to_string(settings_.port) +
             " (Esc: menu)";
    }
    return "joining " + settings_.address + ":" + std::to_string(settings_.port) + " (Esc: menu)";
  }
  const Clock::time_point at = Clock::now();
  if (channel_.liveness().shows_silence(at) || gate_wait_.shows_waiting(at)) {
    return "waiting for " + channel_.peer_name();
  }
  const LinkTiming& timing = channel_.timing();
  return channel_.peer_name() + " at " + channel_.peer_address() + ", round trip " +
         std::to_string(static_cast<int>(std::lround(std::max(0.0, timing.round_trip_ms())))) +
         " ms, input delay " + std::to_string(timing.delay_steps()) +
         (timing.delay_steps() == 1 ? " step" : " steps");
}

void Session::finish() {
  channel_.say_goodbye();
}

Session::Figures Session::figures() const {
  return {channel_.timing().delay_steps(), channel_.timing().round_trip_ms(), stalls_ms_};
}

}  // namespace online
