// The session over a link: handshake, events and updates, the gate's waits,
// the input delay and the ways a session ends.
#include "online/session.hpp"

#include <algorithm>
#include <cmath>

#include "online/cycle_keys.hpp"
#include "online/display_hash.hpp"
#include "online/handshake.hpp"
#include "online/link_timing.hpp"
#include "online/stream_intake.hpp"
#include "services/service_error.hpp"

namespace online {

namespace {

// An update after every change, repeated this often and this many times (a
// lost packet costs one repeat), then a heartbeat while nothing changes.
constexpr auto kRepeatEvery = std::chrono::milliseconds(20);
constexpr int kRepeats = 3;
constexpr auto kHeartbeatEvery = std::chrono::milliseconds(200);
// A heartbeat this close to due goes out when the peer's news has woken
// this side anyway: a window at rest then wakes for the peer alone.
constexpr auto kHeartbeatEarly = std::chrono::milliseconds(80);
// Silence this long (heartbeats come every 200 ms) shows as waiting.
constexpr auto kShowSilenceAfter = std::chrono::milliseconds(700);
constexpr auto kQuietNoteAfter = std::chrono::milliseconds(1000);
constexpr auto kGoodbyeWait = std::chrono::milliseconds(300);

}  // namespace

int Session::delay_steps_for(double round_trip_ms, int loss_permille) {
  return LinkTiming::delay_steps_for(round_trip_ms, loss_permille);
}

Session::Session(SessionSettings settings, std::unique_ptr<Link> link)
    : settings_(std::move(settings)),
      link_(std::move(link)),
      relay_link_(dynamic_cast<const RelayLink*>(link_.get())),
      lockstep_(settings_.hosting) {
  lockstep_.set_delay_ns(timing_.delay_steps() * kStepNs);
}

Session::~Session() = default;

std::uint32_t Session::clock_ms() const {
  // Never 0, which an echo uses for "none yet".
  return static_cast<std::uint32_t>(
             std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_)
                 .count()) +
         1;
}

std::string Session::peer_name() const {
  return settings_.hosting ? "PLAYER 2" : "PLAYER 1";
}

int Session::peer_cycle() const {
  return settings_.hosting ? 2 : 1;
}

std::string Session::named(std::string reason) const {
  const std::string peer = "the peer";
  if (reason.starts_with(peer)) reason.replace(0, peer.size(), peer_name());
  return reason;
}

void Session::fail(std::string reason) {
  // The goodbye comes with finish(), after what was sent last (a refusal).
  if (!failure_) failure_ = std::move(reason);
}

void Session::end_session() {
  if (cancelled_) {
    throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitSuccess,
                               "zepra: cancelled before " + peer_name() + " joined"};
  }
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitFailure,
                             "zepra: " + *failure_};
}

// ---- The local side's keys ----

bool Session::type(const services::Keystroke& keystroke) {
  if (!connected_) {
    // Esc cancels the wait for the peer; other keys have no game to go to.
    if (keystroke == services::Keystroke::character(27)) cancelled_ = true;
    return true;
  }
  if (machine_ == nullptr || failure_) return true;
  // Each player steers only their own cycle.
  if (cycle_of(keystroke) == peer_cycle()) return true;
  send_event(lockstep_.local_key(keystroke, machine_->now_ns()));
  return true;
}

void Session::press_break() {
  if (!connected_ || machine_ == nullptr || failure_) return;
  send_event(lockstep_.local_break(machine_->now_ns()));
}

void Session::send_event(const WireEvent& event) {
  const std::uint32_t seq = lockstep_.local_events();
  recent_.emplace_back(seq, event);
  while (recent_.size() > kMaxRepeatedEvents) recent_.pop_front();
  send(EventBatch{seq, {event}}, true);
  send_update_if_due(true);
}

// ---- Sending ----

void Session::send(const Message& message, bool reliable) {
  link_->send(encode(message), reliable ? Link::Delivery::Reliable : Link::Delivery::Unreliable);
}

void Session::send_update_if_due(bool now, bool woken) {
  if (!connected_ || failure_ || machine_ == nullptr) return;
  const Clock::time_point at = Clock::now();
  const std::int64_t progress = lockstep_.local_progress(machine_->now_ns());
  if (progress != progress_sent_ns_) {
    now = true;
    repeats_left_ = kRepeats;
  } else if (!now) {
    const auto since = at - last_update_sent_;
    if (repeats_left_ > 0 && since >= kRepeatEvery) {
      --repeats_left_;
      now = true;
    } else if (since >= kHeartbeatEvery || (woken && since >= kHeartbeatEvery - kHeartbeatEarly)) {
      now = true;
    }
  }
  if (!now) return;
  Update update;
  update.progress_ns = progress;
  update.events_sent = lockstep_.local_events();
  update.update_number = ++updates_sent_;
  update.stamp_ms = clock_ms();
  timing_.fill_in(update, at);
  update.first_seq = recent_.empty() ? 1 : recent_.front().first;
  for (const auto& [seq, event] : recent_) update.recent.push_back(event);
  send(update, false);
  progress_sent_ns_ = progress;
  last_update_sent_ = at;
}

// ---- Receiving ----

bool Session::serve(std::chrono::nanoseconds longest) {
  const Clock::time_point until =
      std::min(Clock::now() + std::chrono::duration_cast<Clock::duration>(longest), next_wake());
  const bool news = take_news(until);
  send_update_if_due(false, news);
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
  Clock::time_point wake = Clock::now() + std::chrono::hours(1);
  if (connected_) {
    wake = std::min(wake, last_update_sent_ + (repeats_left_ > 0 ? kRepeatEvery : kHeartbeatEvery));
  }
  if (hold_until_) wake = std::min(wake, *hold_until_);
  return wake;
}

bool Session::take_news(Clock::time_point until) {
  bool news = false;
  for (;;) {
    while (auto message = link_->receive()) {
      news = true;
      last_heard_ = Clock::now();
      handle_packet(*message);
      if (failure_) return true;
    }
    if (follow_link_state()) news = true;
    if (failure_) return true;
    note_match_code();
    const Clock::time_point now = Clock::now();
    // Something came: take everything waiting, then go back to the caller.
    if (news || now >= until) return news;
    link_->wait(until - now);
  }
}

bool Session::follow_link_state() {
  const Link::State state = link_->state();
  if (state == link_state_) return false;
  const Link::State was = link_state_;
  link_state_ = state;
  if (state == Link::State::Waiting) return false;  // the host's peer went before a word
  if (state == Link::State::Open) {
    last_heard_ = Clock::now();
    peer_address_ = link_->peer_address();
    if (!settings_.hosting) {
      hello_sent_ = Clock::now();
      send(Hello{kProtocol, settings_.version}, true);
    }
    return true;
  }
  // Closed.
  const std::string reason = link_->closed_reason();
  if (connected_ && reason == "the peer left") {
    peer_left_ = true;  // it may have said all there was to say
  } else if (was != Link::State::Closed) {
    fail(named(reason));
  }
  return true;
}

void Session::handle_packet(const std::vector<std::uint8_t>& bytes) {
  if (failure_) return;
  const Decoded decoded = decode(bytes);
  if (!decoded.message) {
    fail(peer_name() + " sent a bad message (" + decoded.error + ")");
    return;
  }
  try {
    handle(*decoded.message);
  } catch (const ForeignKeyError& error) {
    fail(peer_name() + " sent a key for cycle " + std::to_string(error.cycle) + " (" +
         static_cast<char>(error.keystroke.code) + ")");
  } catch (const LockstepError& error) {
    fail(std::string(error.what()).starts_with("the two games differ")
             ? std::string(error.what()) + "; the trace and the recording are kept"
             : peer_name() + " sent nonsense (" + error.what() + ")");
  }
}

void Session::handle(const Message& message) {
  const auto out_of_turn = [this] { fail(peer_name() + " sent a message out of turn"); };
  if (const auto* hello = std::get_if<Hello>(&message)) {
    if (!settings_.hosting || connected_) return out_of_turn();
    if (!same_version(hello->protocol, hello->version, settings_.version)) {
      send(Refusal{kProtocol, settings_.version}, true);
      fail("refused " + peer_name() + ": it runs " + version_text(hello->version, hello->protocol) +
           ", this is " + version_text(settings_.version, kProtocol) +
           "; both players need the same version");
      return;
    }
    send(Welcome{kProtocol, settings_.version}, true);
    connected_ = true;
    return;
  }
  if (const auto* welcome = std::get_if<Welcome>(&message)) {
    if (settings_.hosting || connected_) return out_of_turn();
    if (!same_version(welcome->protocol, welcome->version, settings_.version)) {
      fail("the host runs " + version_text(welcome->version, welcome->protocol) + ", this is " +
           version_text(settings_.version, kProtocol) + "; both players need the same version");
      return;
    }
    if (hello_sent_) {
      timing_.handshake_took(
          std::chrono::duration<double, std::milli>(Clock::now() - *hello_sent_).count());
      lockstep_.set_delay_ns(timing_.delay_steps() * kStepNs);
    }
    connected_ = true;
    return;
  }
  if (const auto* refusal = std::get_if<Refusal>(&message)) {
    if (settings_.hosting || connected_) return out_of_turn();
    fail("the host refused this side: it runs " +
         version_text(refusal->version, refusal->protocol) + ", this is " +
         version_text(settings_.version, kProtocol) + "; both players need the same version");
    return;
  }
  if (!connected_) {
    // The host's first updates (unreliable) may overtake its welcome (resent
    // after a loss): they are repeated later, so they wait for it.
    if (std::holds_alternative<Update>(message)) return;
    return out_of_turn();
  }
  if (const auto* batch = std::get_if<EventBatch>(&message)) {
    // Reliable and in order: never a gap.
    if (!take_batch(lockstep_, lockstep_.peer_stream(), *batch)) {
      fail(peer_name() + " sent its events out of order");
    }
    return;
  }
  const Update& update = std::get<Update>(message);
  take_update(lockstep_, lockstep_.peer_stream(), update);
  timing_.heard(update, clock_ms(), Clock::now());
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

void Session::note_peer_advance(Clock::time_point at) {
  const std::int64_t progress = lockstep_.peer_progress_ns();
  const std::uint32_t events = lockstep_.peer_events();
  if (progress != peer_progress_seen_ns_ || events != peer_events_seen_) {
    peer_progress_seen_ns_ = progress;
    peer_events_seen_ = events;
    peer_advanced_at_ = at;
  }
}

void Session::adapt_delay() {
  timing_.adapt(Clock::now());
  lockstep_.set_delay_ns(timing_.delay_steps() * kStepNs);
}

// ---- The gate and the source ----

bool Session::open(const keys::HostMoment& now, const services::Machine& machine,
                   keys::LocalTyping typing) {
  machine_ = &machine;
  take_news(Clock::now());
  const Clock::time_point at = Clock::now();
  note_peer_advance(at);
  if (cancelled_ && !connected_) end_session();
  if (!failure_ && connected_ && at - last_heard_ > settings_.peer_timeout) {
    fail(peer_name() + " is gone: no word for " +
         std::to_string(settings_.peer_timeout.count() / 1000) + " s");
  }
  if (!failure_ && !connected_ && settings_.wait_for_join &&
      at - started_ > *settings_.wait_for_join) {
    const std::string seconds = std::to_string(settings_.wait_for_join->count() / 1000) + " s";
    if (settings_.hosting) {
      fail("nobody joined within " + seconds);
    } else if (link_state_ == Link::State::Waiting) {
      fail("cannot reach " + settings_.address + ":" + std::to_string(settings_.port));
    } else {
      fail("the host did not answer within " + seconds);
    }
  }
  if (failure_) end_session();
  if (!connected_) return false;
  if (settings_.notes != nullptr) {
    if (!quiet_noted_ && at - last_heard_ > kQuietNoteAfter) {
      *settings_.notes << "zepra: waiting for " << peer_name() << " (no word for a second)\n";
      quiet_noted_ = true;
    } else if (quiet_noted_ && at - last_heard_ < kQuietNoteAfter) {
      *settings_.notes << "zepra: " << peer_name() << " is back\n";
      quiet_noted_ = false;
    }
  }
  adapt_delay();
  send_update_if_due(false);

  gate_wait_.asked(now, at);
  std::vector<WireEvent> to_send;
  Lockstep::Verdict verdict = Lockstep::Verdict::Wait;
  try {
    verdict = lockstep_.check(now, machine.now_ns(), now.resting ? rest_hash(now, machine) : 0,
                              typing, to_send);
  } catch (const LockstepError& error) {
    fail(std::string(error.what()) + "; the trace and the recording are kept");
    end_session();
  }
  for (const WireEvent& event : to_send) send_event(event);
  if (!to_send.empty()) spoke_at_ = at;
  if (verdict == Lockstep::Verdict::BothFinished) {
    throw services::ProgramEnd{
        services::ProgramEnd::Reason::HostStopped, services::kExitSuccess, {}};
  }
  if (verdict == Lockstep::Verdict::Wait) {
    gate_wait_.held();
    if (peer_left_) {
      fail(peer_name() + " left the game");
      end_session();
    }
    // Held for the peer, which keeps talking but does not move on (its
    // progress stands, or it never answers this side's word at a prompt):
    // the silence timeout cannot see it, this does. The hold counts from
    // the last of: this moment's start, the peer's last step forward, this
    // side's word. A prompt where nobody has typed is no such hold: two
    // idle players may wait for ever.
    const bool held_by_peer = !now.resting || lockstep_.awaits_answer(now.polls_done);
    const Clock::time_point held_since =
        std::max({gate_wait_.since(), peer_advanced_at_, spoke_at_});
    if (held_by_peer && at - held_since > settings_.peer_timeout) {
      fail(peer_name() + " is stuck: no progress for " +
           std::to_string(settings_.peer_timeout.count() / 1000) + " s");
      end_session();
    }
    return false;
  }
  if (now.resting && lockstep_.answered_peer() && held_rest_ != now.polls_done) {
    // The peer has waited a one-way trip for this answer already: wait as
    // long, so that both leave the prompt together.
    if (!hold_until_) {
      hold_until_ =
          at + std::chrono::duration_cast<Clock::duration>(
                   std::chrono::duration<double, std::milli>(timing_.round_trip_ms() / 2.0));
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
  if (connected_) lockstep_.place(now, machine.now_ns(), sink);
}

void Session::note_match_code() {
  if (relay_link_ == nullptr || match_code_noted_ || !settings_.hosting) return;
  const std::string code = relay_link_->match_code();
  if (code.empty()) return;
  match_code_noted_ = true;
  if (settings_.notes != nullptr) *settings_.notes << "match code: " << code << std::endl;
}

std::string Session::status() const {
  if (!connected_ && relay_link_ != nullptr && settings_.relay) {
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
  if (!connected_) {
    if (settings_.hosting) {
      return "waiting for PLAYER 2 to join on port " + std::to_string(settings_.port) +
             " (Esc: menu)";
    }
    return "joining " + settings_.address + ":" + std::to_string(settings_.port) + " (Esc: menu)";
  }
  const Clock::time_point at = Clock::now();
  if (at - last_heard_ > kShowSilenceAfter || gate_wait_.shows_waiting(at))
    return "waiting for " + peer_name();
  std::string text =
      peer_name() + " at " + peer_address_ + ", round trip " +
      std::to_string(static_cast<int>(std::lround(std::max(0.0, timing_.round_trip_ms())))) +
      " ms, input delay " + std::to_string(timing_.delay_steps()) +
      (timing_.delay_steps() == 1 ? " step" : " steps");
  return text;
}

void Session::finish() {
  if (link_->state() == Link::State::Open && connected_ && !failure_ && machine_ != nullptr) {
    // The last progress reliably, so the peer can play out to the same end.
    send_update_if_due(true);
    Update last;
    last.progress_ns = lockstep_.local_progress(machine_->now_ns());
    last.events_sent = lockstep_.local_events();
    last.update_number = updates_sent_;
    last.first_seq = 1;
    send(last, true);
  }
  link_->close(kGoodbyeWait);
}

Session::Figures Session::figures() const {
  return {timing_.delay_steps(), timing_.round_trip_ms(), stalls_ms_};
}

}  // namespace online
