// Whether the other side of a link is still there, from when it was last
// heard (heartbeats come every 200 ms): a window shows a short silence as
// waiting, a run without a window notes a second's silence and its end,
// and a silence as long as the timeout means the other side has gone. The
// same for a player's peer and a spectator's two players.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace online {

class PeerLiveness {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kShowSilenceAfter = std::chrono::milliseconds(700);
  static constexpr auto kQuietNoteAfter = std::chrono::milliseconds(1000);

  // `who` is named in the notes and the reason ("PLAYER 2", or "the
  // players" with `plural`); notes go to `notes` when there is one.
  PeerLiveness(std::string who, bool plural, std::chrono::milliseconds timeout,
               std::ostream* notes);

  void heard(Clock::time_point at) { last_heard_ = at; }
  Clock::time_point last_heard() const { return last_heard_; }
  std::chrono::milliseconds timeout() const { return timeout_; }

  bool shows_silence(Clock::time_point at) const { return at - last_heard_ > kShowSilenceAfter; }
  // Notes a second's silence once, and once again when it ends.
  void note_quiet(Clock::time_point at);
  // "PLAYER 2 is gone: no word for 10 s", once silent past the timeout.
  std::optional<std::string> gone(Clock::time_point at) const;

 private:
  std::string who_;
  bool plural_;
  std::chrono::milliseconds timeout_;
  std::ostream* notes_;
  Clock::time_point last_heard_ = Clock::now();
  bool quiet_noted_ = false;
};

}  // namespace online
