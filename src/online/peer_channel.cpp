// One peer over one link: handshake, events and updates, the round trip,
// the timeouts and the goodbye.
#include "online/peer_channel.hpp"

#include <algorithm>

#include "online/handshake.hpp"
#include "online/link_news.hpp"
#include "online/lockstep.hpp"
#include "online/peer_message.hpp"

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
constexpr auto kGoodbyeWait = std::chrono::milliseconds(300);

// Whole seconds, rounded down: 10,000 ms reads "10 s" and 1,500 ms reads "1 s".
std::string seconds_text(std::chrono::milliseconds span) {
  return std::to_string(span.count() / 1000) + " s";
}

}  // namespace

// liveness_ reads settings_, not the parameter, which has been moved from by then. That works
// because settings_ is declared before liveness_ in the class, and members are built in that
// order.
PeerChannel::PeerChannel(PeerChannelSettings settings, std::unique_ptr<Link> link,
                         PeerStreams& streams)
    : settings_(std::move(settings)),
      link_(std::move(link)),
      streams_(streams),
      liveness_(settings_.hosting ? "PLAYER 2" : "PLAYER 1", false, settings_.peer_timeout,
                settings_.notes) {}

std::string PeerChannel::peer_name() const {
  return settings_.hosting ? "PLAYER 2" : "PLAYER 1";
}

// Only an opening "the peer" is replaced, so on the host "the peer was cut off" becomes "PLAYER 2
// was cut off", while a reason about the relay passes unchanged.
std::string PeerChannel::named(std::string reason) const {
  const std::string peer = "the peer";
  if (reason.starts_with(peer)) reason.replace(0, peer.size(), peer_name());
  return reason;
}

std::uint32_t PeerChannel::clock_ms() const {
  // Never 0, which an echo uses for "none yet".
  return static_cast<std::uint32_t>(
             std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_)
                 .count()) +
         1;
}

void PeerChannel::fail(std::string reason) {
  if (!failure_) failure_ = std::move(reason);
}

// ---- Sending ----

void PeerChannel::send(const Message& message, bool reliable) {
  link_->send(encode(message), reliable ? Link::Delivery::Reliable : Link::Delivery::Unreliable);
}

// The event must already be counted in streams_, since that count becomes its sequence number.
// Called before the count goes up, this would give it the number of the event before.
void PeerChannel::send_event(const WireEvent& event) {
  const std::uint32_t seq = streams_.local_events();
  // Events are added one at a time and dropped from the front, so the numbers here run without a
  // gap. An update can therefore name the first number alone and list the rest after it.
  recent_.emplace_back(seq, event);
  while (recent_.size() > kMaxRepeatedEvents) recent_.pop_front();
  // The event travels twice: alone in a reliable batch, and again in the unreliable update that
  // follows, which may get there sooner if the batch has to be resent.
  send(EventBatch{seq, {event}}, true);
  send_update_if_due(true);
}

void PeerChannel::send_update_if_due(bool now, bool woken) {
  if (!connected_ || failure_) return;
  const std::optional<std::int64_t> progress = streams_.local_progress();
  if (!progress) return;
  const Clock::time_point at = Clock::now();
  // progress_sent_ns_ starts at -1, so even a first progress of 0 counts as a change and goes out
  // at once.
  if (*progress != progress_sent_ns_) {
    now = true;
    repeats_left_ = kRepeats;
  } else if (!now) {
    // A change sent at 0 ms is repeated at about 20, 40 and 60 ms. The first heartbeat is then due
    // at 260 ms, or from 180 ms when the peer's news has woken this side (200 - 80 = 120 ms after
    // the last update).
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
  update.progress_ns = *progress;
  update.events_sent = streams_.local_events();
  update.update_number = ++updates_sent_;
  update.stamp_ms = clock_ms();
  timing_.fill_in(update, at);
  // With no events yet the list is empty and the first number is 1, the number the first event
  // will get.
  update.first_seq = recent_.empty() ? 1 : recent_.front().first;
  for (const auto& [seq, event] : recent_) update.recent.push_back(event);
  send(update, false);
  progress_sent_ns_ = *progress;
  last_update_sent_ = at;
}

PeerChannel::Clock::time_point PeerChannel::next_wake() const {
  // An hour stands for "nothing due": before the handshake no update can go out, so the caller's
  // wait is bounded by its other reasons to wake.
  Clock::time_point wake = Clock::now() + std::chrono::hours(1);
  if (connected_) {
    wake = std::min(wake, last_update_sent_ + (repeats_left_ > 0 ? kRepeatEvery : kHeartbeatEvery));
  }
  return wake;
}

// An ordinary update goes first, with the recent events and the stamps. The reliable one after it
// repeats the progress and the event count under the same update number, with no events of its
// own. After a failure both are skipped and the link is just closed.
void PeerChannel::say_goodbye() {
  if (link_->state() == Link::State::Open && connected_ && !failure_) {
    if (const std::optional<std::int64_t> progress = streams_.local_progress()) {
      send_update_if_due(true);
      Update last;
      last.progress_ns = *progress;
      last.events_sent = streams_.local_events();
      last.update_number = updates_sent_;
      last.first_seq = 1;
      send(last, true);
    }
  }
  link_->close(kGoodbyeWait);
}

// ---- Receiving ----

bool PeerChannel::take_news(Clock::time_point until) {
  return take_link_news(
      *link_, until,
      [this](const std::vector<std::uint8_t>& message) {
        // Noted before the message is decoded, so even a bad one counts as a word from the peer.
        liveness_.heard(Clock::now());
        handle_packet(message);
        return !failure_;
      },
      [this] {
        return LinkLook{follow_link_state(), failure_.has_value()};
      });
}

// Acts on a change of state, not on the state itself, so repeated calls while the link stays open
// send no second hello. True means the change is news for the caller.
bool PeerChannel::follow_link_state() {
  const Link::State state = link_->state();
  if (state == link_state_) return false;
  const Link::State was = link_state_;
  link_state_ = state;
  if (state == Link::State::Waiting) return false;  // the host's peer went before a word
  if (state == Link::State::Open) {
    // The silence is counted from the opening, not from when this object was made; otherwise a
    // long wait for the peer would look like a peer already gone.
    liveness_.heard(Clock::now());
    peer_address_ = link_->peer_address();
    // The joiner speaks first and the host waits for its hello. The time is taken before sending,
    // so that the welcome can close the first round trip.
    if (!settings_.hosting) {
      hello_sent_ = Clock::now();
      send(Hello{kProtocol, settings_.version}, true);
    }
    return true;
  }
  // Closed.
  const std::string reason = link_->closed_reason();
  // After the handshake the peer's leaving is no failure, and the owner decides what it means.
  // Before it, the same words are a failure. The text must match the link's reason exactly.
  if (connected_ && reason == "the peer left") {
    peer_left_ = true;  // it may have said all there was to say
  } else if (was != Link::State::Closed) {
    fail(named(reason));
  }
  return true;
}

void PeerChannel::handle_packet(const std::vector<std::uint8_t>& bytes) {
  if (failure_) return;
  // streams_ may throw LockstepError from inside handle(); take_peer_message catches it and gives
  // back a reason, just as for bytes that do not decode.
  if (std::optional<std::string> reason = take_peer_message(
          bytes, peer_name(), [this](const Message& message) { handle(message); })) {
    fail(std::move(*reason));
  }
}

void PeerChannel::handle(const Message& message) {
  const auto out_of_turn = [this] { fail(peer_name() + " sent a message out of turn"); };
  if (const auto* hello = std::get_if<Hello>(&message)) {
    // A hello is in turn once, and only at the host; a second one after the welcome ends the run.
    if (!settings_.hosting || connected_) return out_of_turn();
    if (!same_version(hello->protocol, hello->version, settings_.version)) {
      // The refusal is sent before fail(), so the joiner learns this side's version and can name
      // both in its own message.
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
    // The time from hello to welcome is the first round trip measured. It sets the input delay
    // before any update has been exchanged.
    if (hello_sent_) {
      timing_.handshake_took(
          std::chrono::duration<double, std::milli>(Clock::now() - *hello_sent_).count());
      streams_.use_delay_steps(timing_.delay_steps());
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
    if (!streams_.take_batch(*batch)) fail(peer_name() + " sent its events out of order");
    return;
  }
  // std::get throws for any other kind of message, and not a LockstepError, so a new kind needs
  // its own branch above.
  const Update& update = std::get<Update>(message);
  // streams_ goes first because it throws on nonsense; the timing then never takes in the stamps
  // of a refused update.
  streams_.take_update(update);
  timing_.heard(update, clock_ms(), Clock::now());
}

// ---- Time ----

void PeerChannel::keep_time(Clock::time_point at) {
  // The time kept is that of this call, not of the message's arrival, so stuck() is as exact as
  // keep_time() is frequent.
  if (const auto position = streams_.peer_position(); position != peer_seen_) {
    peer_seen_ = position;
    peer_advanced_at_ = at;
  }
  if (failure_) return;
  if (connected_) {
    if (const std::optional<std::string> gone = liveness_.gone(at)) return fail(*gone);
  }
  // Counted from construction. A joiner's link still Waiting never reached the host; an open one
  // did, but no welcome came. Without wait_for_join there is no limit here.
  if (!connected_ && settings_.wait_for_join && at - started_ > *settings_.wait_for_join) {
    const std::string waited = seconds_text(*settings_.wait_for_join);
    if (settings_.hosting) {
      fail("nobody joined within " + waited);
    } else if (link_state_ == Link::State::Waiting) {
      fail("cannot reach " + settings_.reach);
    } else {
      fail("the host did not answer within " + waited);
    }
    return;
  }
  if (connected_) liveness_.note_quiet(at);
}

// The later of the two times counts. Held since second 5, with the peer last moving at second 8
// and a 10 s timeout, the game is stuck just after second 18, not 15.
bool PeerChannel::stuck(Clock::time_point at, Clock::time_point held_since) {
  if (at - std::max(held_since, peer_advanced_at_) <= settings_.peer_timeout) return false;
  fail(peer_name() + " is stuck: no progress for " + seconds_text(settings_.peer_timeout));
  return true;
}

void PeerChannel::adapt_delay(Clock::time_point at) {
  timing_.adapt(at);
  streams_.use_delay_steps(timing_.delay_steps());
}

}  // namespace online
