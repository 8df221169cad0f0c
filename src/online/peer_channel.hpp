// A player's protocol with its one peer over one link (link.hpp): the
// handshake (the joiner's hello, the host's welcome or refusal naming both
// versions, handshake.hpp), this side's events out reliably and the peer's
// in, updates out unreliably after every change (the last few events
// again, the progress, the round-trip stamps and the loss seen; repeated
// three times 20 ms apart, then every 200 ms as a heartbeat), the round
// trip and the input delay it asks for (link_timing.hpp), the peer's
// liveness and the timeouts (gone, stuck, nobody joined, cannot reach),
// and the goodbye. It knows nothing of the game, the gate or the title:
// the peer's events and progress go to a `PeerStreams` (the lockstep's
// side of it), which also says what this side has promised.
//
// Everything the peer sends is checked; what is wrong is kept as a
// one-line reason (`failure()`) for the owner to end with.
//
// Reads the wall clock for the network's timing only, never to decide a key.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "online/link.hpp"
#include "online/link_timing.hpp"
#include "online/peer_liveness.hpp"
#include "online/wire.hpp"

namespace online {

// What the channel hands over and asks: the peer's stream in, this side's
// progress and events out, the input delay its timing wants.
class PeerStreams {
 public:
  virtual ~PeerStreams() = default;
  // The peer's batch, reliable and in order: false when it leaves a gap.
  // Throws LockstepError (ForeignKeyError) on nonsense.
  virtual bool take_batch(const EventBatch& batch) = 0;
  // The events an update repeats, then its progress. Throws as above.
  virtual void take_update(const Update& update) = 0;
  // How far the peer's stream has come (its progress, its events): a
  // change is the peer moving on.
  virtual std::pair<std::int64_t, std::uint32_t> peer_position() const = 0;
  // This side's progress now (it never goes back); none while there is no
  // game to promise anything of.
  virtual std::optional<std::int64_t> local_progress() = 0;
  virtual std::uint32_t local_events() const = 0;
  // The input delay the link's timing asks for from now on.
  virtual void use_delay_steps(int steps) = 0;
};

struct PeerChannelSettings {
  bool hosting = true;
  // This program's version, said in the hello and named in a refusal.
  std::string version;
  // No word from the peer for this long: it has gone. Kept talking without
  // moving on for as long: it is stuck.
  std::chrono::milliseconds peer_timeout{10'000};
  // Give up when the peer has not come after this long (none: wait).
  std::optional<std::chrono::milliseconds> wait_for_join;
  // What a joiner whose link never opened could not reach ("HOST:PORT").
  std::string reach;
  // Where a run without a window says that the peer has gone quiet.
  std::ostream* notes = nullptr;
};

class PeerChannel {
 public:
  using Clock = std::chrono::steady_clock;

  PeerChannel(PeerChannelSettings settings, std::unique_ptr<Link> link, PeerStreams& streams);
  PeerChannel(const PeerChannel&) = delete;
  PeerChannel& operator=(const PeerChannel&) = delete;

  const Link& link() const { return *link_; }
  int wait_fd() const { return link_->wait_fd(); }
  // "PLAYER 2" for the host, "PLAYER 1" for the joiner.
  std::string peer_name() const;

  // Takes in what the link brought until `until` (sooner once anything
  // came); true when something did.
  bool take_news(Clock::time_point until);
  // The time's rules at a call of the game: notes the peer's moving on,
  // fails for a peer gone silent or one that never came, and notes a
  // quiet peer.
  void keep_time(Clock::time_point at);
  // Fails when the game has been held for the peer since `held_since` (or
  // its last step forward, if later) for the timeout: true then.
  bool stuck(Clock::time_point at, Clock::time_point held_since);
  // Follows the measured round trip and loss with the input delay.
  void adapt_delay(Clock::time_point at);

  // This side's event (the last of PeerStreams::local_events()), reliably,
  // with an update after it.
  void send_event(const WireEvent& event);
  // `now`: whatever the schedule says. `woken`: this side is awake for the
  // peer's news anyway, so a heartbeat due soon goes with it.
  void send_update_if_due(bool now, bool woken = false);
  // When the next update is due (far off before the handshake).
  Clock::time_point next_wake() const;

  // The peer has been welcomed (or has welcomed this side).
  bool connected() const { return connected_; }
  // The link closed with the peer's goodbye after the handshake: it may
  // have said all there was to say.
  bool peer_left() const { return peer_left_; }
  const std::optional<std::string>& failure() const { return failure_; }
  // Keeps the first reason; the goodbye comes with say_goodbye().
  void fail(std::string reason);

  const PeerLiveness& liveness() const { return liveness_; }
  const std::string& peer_address() const { return peer_address_; }
  const LinkTiming& timing() const { return timing_; }

  // The last progress reliably (so the peer can play out to the same end)
  // when all is well, then the goodbye.
  void say_goodbye();

 private:
  bool follow_link_state();
  void handle_packet(const std::vector<std::uint8_t>& bytes);
  void handle(const Message& message);
  void send(const Message& message, bool reliable);
  // A link's reason about "the peer", told of the peer by name.
  std::string named(std::string reason) const;
  std::uint32_t clock_ms() const;

  PeerChannelSettings settings_;
  std::unique_ptr<Link> link_;
  PeerStreams& streams_;
  Link::State link_state_ = Link::State::Waiting;
  Clock::time_point started_ = Clock::now();

  bool connected_ = false;
  bool peer_left_ = false;
  std::optional<std::string> failure_;
  std::string peer_address_;
  PeerLiveness liveness_;

  // Round trip, loss, delay.
  std::optional<Clock::time_point> hello_sent_;
  LinkTiming timing_;

  // Sending.
  std::deque<std::pair<std::uint32_t, WireEvent>> recent_;
  std::int64_t progress_sent_ns_ = -1;
  int repeats_left_ = 0;
  std::uint32_t updates_sent_ = 0;
  Clock::time_point last_update_sent_;

  // When the peer last moved on.
  std::pair<std::int64_t, std::uint32_t> peer_seen_{0, 0};
  Clock::time_point peer_advanced_at_ = Clock::now();
};

}  // namespace online
