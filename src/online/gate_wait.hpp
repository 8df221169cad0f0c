// How the game stands at an online gate, for the status a window or a page
// shows: the moment the gate was last asked at, since when, and whether it
// holds the game there now. A host shows the status between its calls too
// (while it sleeps to the game's time, through the crash's pauses of most
// of a second), so only a gate that holds the game now counts as waiting:
// one that let the game go waits for nobody.
#pragma once

#include <chrono>
#include <optional>

#include "keys/host_moment.hpp"

namespace online {

class GateWait {
 public:
  using Clock = std::chrono::steady_clock;
  // Held this long in play shows as waiting (at a resting prompt people
  // take their time, and a hold there is no one's fault).
  static constexpr auto kShowWaitingAfter = std::chrono::milliseconds(300);

  // The gate is asked at `now`: a new moment starts the count.
  void asked(const keys::HostMoment& now, Clock::time_point at);
  // It holds the game.
  void held() { holding_ = true; }
  // It lets the game go: the count starts afresh.
  void went(Clock::time_point at);

  // Since when the game has stood at this moment (or since it last went on).
  Clock::time_point since() const { return since_; }
  bool shows_waiting(Clock::time_point at) const;

 private:
  std::optional<keys::HostMoment> at_;
  Clock::time_point since_;
  bool holding_ = false;
};

}  // namespace online
