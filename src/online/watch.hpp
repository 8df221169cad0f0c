// A spectator's side of an online match, through a relay: it receives both
// players' messages (the relay keeps every reliable one from the match's
// start, so a late spectator gets them all at once) and runs the same game
// from the merged key stream, typing nothing. It is, like the players'
// session (session.hpp):
//   - a key sink that takes nothing: a key typed at a spectator's window or
//     in its script never reaches the game nor the link (Esc before the
//     match has begun gives up the wait);
//   - a key gate: a host call goes on once both players' keys for it are
//     known, a resting prompt ends where both players' words end it, and
//     the spectator's display is compared with theirs at every one;
//   - a key source: the keys due at each call, the host's first.
//
// It checks both players' messages as untrusted (a bad one ends the watch
// with a one-line reason naming the player), reads the host's welcome to
// refuse a match of another version (naming both), and when the relay or
// the match ends it plays out what it already has before saying why it
// stopped (services::ProgramEnd, HostStopped, status 1): the trace and the
// recording hold everything up to there.
//
// Reads the wall clock for the network's timing only, never to decide a key.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "keys/host_moment.hpp"
#include "keys/key_gate.hpp"
#include "keys/key_source.hpp"
#include "online/gate_wait.hpp"
#include "online/lockstep.hpp"
#include "online/peer_liveness.hpp"
#include "online/relay_link.hpp"
#include "online/wire.hpp"
#include "services/machine.hpp"

namespace online {

struct WatchSettings {
  RelayUrl relay;
  relay::MatchCode match_code;
  // This program's version, which must be the players'.
  std::string version;
  // No word from the players (once the match is on) for this long ends the
  // watch; so does a match that has not begun after `wait_for_start`.
  std::chrono::milliseconds silence_timeout{10'000};
  std::optional<std::chrono::milliseconds> wait_for_start;
  // Where a run without a window takes notes: "zepra: watching the match
  // ABCD-EFGH" once the relay has taken it in, "waiting for the players" in a silence.
  std::ostream* notes = nullptr;
};

class Watch final : public keys::KeySink, public keys::KeySource, public keys::KeyGate {
 public:
  // The watch through the settings' relay (the desktop's link,
  // session_links.cpp); throws LinkError.
  explicit Watch(WatchSettings settings);
  // Over a link of the caller's that delivers each player's messages behind
  // the relay's flag byte (relay/relay_wire.hpp), as a watching RelayLink
  // does.
  Watch(WatchSettings settings, std::unique_ptr<Link> link);
  ~Watch() override;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  bool type(const services::Keystroke& keystroke) override;
  void press_break() override {}
  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override;
  bool open(const keys::HostMoment& now, const services::Machine& machine,
            keys::LocalTyping typing) override;
  bool serve(std::chrono::nanoseconds longest) override;
  int news_fd() const override { return link_->wait_fd(); }
  std::chrono::nanoseconds serve_within() const override { return Link::kLongestRest; }

  // What the window title and notes say: what it waits for, or what it
  // watches.
  std::string status() const;
  // The game has ended: the link is closed.
  void finish();
  // Once, when the match stands well ahead of this side (a spectator come
  // late): the emulated time to run silently to, a little short of where
  // both players stand, so that it watches live from there.
  std::optional<std::int64_t> catch_up_to();

 private:
  using Clock = std::chrono::steady_clock;
  bool take_news(Clock::time_point until);
  void follow_link_state();
  void handle_packet(const std::vector<std::uint8_t>& bytes);
  void handle(std::size_t stream, const Message& message);
  void fail(std::string reason);
  [[noreturn]] void end_watch();
  std::string code_text() const;

  WatchSettings settings_;
  std::unique_ptr<Link> link_;
  Lockstep lockstep_ = Lockstep::observer();
  Clock::time_point started_ = Clock::now();
  PeerLiveness liveness_;
  // The host's welcome has come: the match is on.
  bool on_ = false;
  bool cancelled_ = false;
  // The link has closed; what came before it is still played out.
  std::optional<std::string> link_ended_;
  std::optional<std::string> failure_;
  // Each player's latest update: both sides' progress is known.
  std::array<bool, Lockstep::kPlayers> heard_update_{};
  bool caught_up_ = false;
  std::int64_t machine_now_ns_ = 0;
  GateWait gate_wait_;
  bool on_noted_ = false;
};

}  // namespace online
