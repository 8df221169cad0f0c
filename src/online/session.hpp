// The online session: one side of a match between two machines, over a
// link (link.hpp: ENet, an in-process pair in tests, a relay's WebSocket).
// It stands between the local player and the game three ways at once:
//   - a key sink for the local side's keys (the window's keyboard, or a
//     headless script): each is checked against the local player's cycle
//     (keys of the other cycle are ignored here), given the moment it acts
//     from (lockstep.hpp) and sent to the peer;
//   - a key gate (keys/key_gate.hpp): a host call goes on only once both
//     sides' keys for it are known, and a resting prompt ends only at the
//     poll both sides agree on;
//   - a key source: at each call it types the keys due there, the host's
//     first, into the type-ahead (where a recording listens).
//
// On the wire: the joiner says hello with its version; the host welcomes it
// or refuses it naming both versions. Events (keys, break keys, rest words)
// go reliably and in order; updates (progress, the last few events again,
// round-trip and loss figures) go unreliably, often, so a lost packet costs
// no resend wait. The input delay follows the measured round trip.
// Everything the peer sends is checked; a bad message, a peer that has gone
// (no word for the timeout) or games that differ end the session with a
// one-line reason (services::ProgramEnd, HostStopped, status 1), never a
// crash.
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

#include "keys/host_moment.hpp"
#include "keys/key_gate.hpp"
#include "keys/key_source.hpp"
#include "online/gate_wait.hpp"
#include "online/link.hpp"
#include "online/link_timing.hpp"
#include "online/lockstep.hpp"
#include "online/relay_link.hpp"
#include "online/wire.hpp"
#include "services/machine.hpp"

namespace online {

struct SessionSettings {
  bool hosting = true;
  // A spectator's (watch.hpp, through the relay with the match's code),
  // not a player's: run/cast.hpp makes a Watch of these settings.
  bool watching = false;
  // Hosting: the address to listen on (empty: every address). Joining: the
  // host to reach.
  std::string address;
  std::uint16_t port = 0;
  // No word from the peer for this long ends the session.
  std::chrono::milliseconds peer_timeout{10'000};
  // Hosting: give up when nobody has joined after this long (none: wait).
  std::optional<std::chrono::milliseconds> wait_for_join;
  // Through a relay instead of ENet (address and port then unused): its
  // place, and for a joiner the match's code (a host is given one).
  std::optional<RelayUrl> relay;
  std::optional<relay::MatchCode> match_code;
  // This program's version, said in the hello and named in a refusal.
  std::string version;
  // Where a run without a window says that the peer has gone quiet.
  std::ostream* notes = nullptr;
};

// The session could not start (the port is taken, the name is unknown).
using SessionError = LinkError;

class Session final : public keys::KeySink, public keys::KeySource, public keys::KeyGate {
 public:
  // One step of play, the unit of the input delay.
  static constexpr std::int64_t kStepNs = 50'000'000;
  static constexpr int kMostDelaySteps = LinkTiming::kMostDelaySteps;

  // Over ENet, or the relay the settings name: starts listening or
  // connecting; throws SessionError.
  explicit Session(SessionSettings settings);
  // Over a link of the caller's (its hosting or joining is the settings').
  Session(SessionSettings settings, std::unique_ptr<Link> link);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The local side's keys.
  bool type(const services::Keystroke& keystroke) override;
  void press_break() override;
  // The keys due at this call, into the type-ahead.
  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override;
  bool open(const keys::HostMoment& now, const services::Machine& machine,
            keys::LocalTyping typing) override;
  bool serve(std::chrono::nanoseconds longest) override;
  int news_fd() const override { return link_->wait_fd(); }
  std::chrono::nanoseconds serve_within() const override;

  // What the window title says: whom it waits for, or who is connected,
  // the round trip and the input delay.
  std::string status() const;
  // The game has ended: the peer hears the last progress and a goodbye.
  void finish();

  // What bench/online reports.
  struct Figures {
    int delay_steps = 0;
    double round_trip_ms = 0;
    // Every hold of the game for the peer once the first prompt was answered.
    std::vector<double> stalls_ms;
  };
  Figures figures() const;

  // Steps of input delay for a round trip and a loss rate (a pure rule,
  // for the tests and the README; link_timing.hpp).
  static int delay_steps_for(double round_trip_ms, int loss_permille);

 private:
  using Clock = std::chrono::steady_clock;
  // Takes in what the network brought until `until` (sooner once anything
  // came); true when something did.
  bool take_news(Clock::time_point until);
  bool follow_link_state();
  // A host through a relay says its match code once, where a run without
  // a window takes notes.
  void note_match_code();
  void handle_packet(const std::vector<std::uint8_t>& bytes);
  void handle(const Message& message);
  void send(const Message& message, bool reliable);
  void send_event(const WireEvent& event);
  // `now`: whatever the schedule says. `woken`: this side is awake for
  // the peer's news anyway, so a heartbeat due soon goes with it.
  void send_update_if_due(bool now, bool woken = false);
  void adapt_delay();
  // The display's hash at the rest `now`.
  std::uint64_t rest_hash(const keys::HostMoment& now, const services::Machine& machine);
  // Notes when the peer's progress or events last moved on.
  void note_peer_advance(Clock::time_point at);
  [[noreturn]] void end_session();
  void fail(std::string reason);
  std::string peer_name() const;
  int peer_cycle() const;
  // A link's reason about "the peer", told of the peer by name.
  std::string named(std::string reason) const;
  std::uint32_t clock_ms() const;
  Clock::time_point next_wake() const;

  SessionSettings settings_;
  std::unique_ptr<Link> link_;
  // The same link when it goes through a relay (its match code).
  const RelayLink* relay_link_ = nullptr;
  bool match_code_noted_ = false;
  Link::State link_state_ = Link::State::Waiting;
  Lockstep lockstep_;
  const services::Machine* machine_ = nullptr;
  Clock::time_point started_ = Clock::now();

  bool connected_ = false;
  bool cancelled_ = false;
  bool peer_left_ = false;
  std::optional<std::string> failure_;
  std::string peer_address_;
  Clock::time_point last_heard_ = Clock::now();
  bool quiet_noted_ = false;

  // Round trip, loss, delay.
  std::optional<Clock::time_point> hello_sent_;
  LinkTiming timing_;

  // Sending.
  std::deque<std::pair<std::uint32_t, WireEvent>> recent_;
  std::int64_t progress_sent_ns_ = -1;
  int repeats_left_ = 0;
  std::uint32_t updates_sent_ = 0;
  Clock::time_point last_update_sent_;

  // Where the game stands and what it waits for.
  std::int64_t peer_progress_seen_ns_ = 0;
  std::uint32_t peer_events_seen_ = 0;
  Clock::time_point peer_advanced_at_ = Clock::now();
  Clock::time_point spoke_at_;
  std::optional<keys::HostMoment> hashed_at_;
  std::uint64_t rest_hash_ = 0;
  GateWait gate_wait_;
  std::optional<std::uint64_t> held_rest_;
  std::optional<Clock::time_point> hold_until_;
  std::vector<double> stalls_ms_;
  bool answered_a_prompt_ = false;
};

}  // namespace online
