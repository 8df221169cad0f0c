// The online session: one side of a match between two machines, over a
// link (link.hpp: ENet, an in-process pair in tests, a relay's WebSocket).
// It is the lockstep (lockstep.hpp) with one peer channel
// (peer_channel.hpp, which speaks the protocol with the peer), and stands
// between the local player and the game three ways at once:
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
// Beside that it holds an answered prompt as long as the peer has waited
// for the answer, and says what the window title shows. A bad message, a
// peer that has gone or is stuck (the channel's reasons) or games that
// differ end the session with a one-line reason (services::ProgramEnd,
// HostStopped, status 1), never a crash.
//
// Reads the wall clock for the network's timing only, never to decide a key.
#pragma once

#include <chrono>
#include <cstdint>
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
#include "online/peer_channel.hpp"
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

class Session final : public keys::KeySink,
                      public keys::KeySource,
                      public keys::KeyGate,
                      private PeerStreams {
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
  int news_fd() const override { return channel_.wait_fd(); }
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

  // What the channel hands the lockstep and asks of it.
  bool take_batch(const EventBatch& batch) override;
  void take_update(const Update& update) override;
  std::pair<std::int64_t, std::uint32_t> peer_position() const override;
  std::optional<std::int64_t> local_progress() override;
  std::uint32_t local_events() const override { return lockstep_.local_events(); }
  void use_delay_steps(int steps) override { lockstep_.set_delay_ns(steps * kStepNs); }

  // A host through a relay says its match code once, where a run without
  // a window takes notes.
  void note_match_code();
  // The display's hash at the rest `now`.
  std::uint64_t rest_hash(const keys::HostMoment& now, const services::Machine& machine);
  [[noreturn]] void end_session();
  int peer_cycle() const;
  Clock::time_point next_wake() const;

  SessionSettings settings_;
  Lockstep lockstep_;
  PeerChannel channel_;
  // The channel's link when it goes through a relay (its match code).
  const RelayLink* relay_link_ = nullptr;
  bool match_code_noted_ = false;
  const services::Machine* machine_ = nullptr;
  bool cancelled_ = false;

  // Where the game stands and what it waits for.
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
