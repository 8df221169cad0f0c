// What a player's peer channel measures of its link to the peer, and the input
// delay it makes of it: the round trip (from the handshake, then from the
// stamps that updates echo), the updates the peer lost (from their numbers),
// and the delay policy. No network here; the caller passes its clock.
//
// The delay policy: the peer's progress must arrive before the step that
// needs it, so the delay covers a one-way trip and a little room, with room
// for one repeat under loss; it rises at once and falls only once the lower
// figure has held for kLowerDelayAfter.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "online/wire.hpp"

namespace online {

class LinkTiming {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMostDelaySteps = 10;
  static constexpr auto kLowerDelayAfter = std::chrono::seconds(3);

  // Steps of input delay for a round trip and a loss rate (a pure rule).
  static int delay_steps_for(double round_trip_ms, int loss_permille);

  // The joiner's first figure: the welcome came this long after the hello.
  void handshake_took(double round_trip_ms);
  // An update from the peer, heard when this side's clock said `now_ms`.
  void heard(const Update& update, std::uint32_t now_ms, Clock::time_point at);
  // What an update of this side's says for the peer's figures: the stamp
  // echoed, how long it was held, and the loss seen.
  void fill_in(Update& update, Clock::time_point at) const;
  // Follows the figures with the delay, as the policy says.
  void adapt(Clock::time_point now);

  int delay_steps() const { return delay_steps_; }
  // Negative until measured.
  double round_trip_ms() const { return round_trip_ms_; }

 private:
  double round_trip_ms_ = -1;
  std::uint32_t peer_stamp_ms_ = 0;
  Clock::time_point peer_stamp_heard_;
  std::uint32_t updates_heard_ = 0;
  std::uint32_t first_update_heard_ = 0;
  std::uint32_t last_update_heard_ = 0;
  int peer_loss_permille_ = 0;
  int delay_steps_ = 2;
  std::optional<Clock::time_point> lower_delay_since_;
};

}  // namespace online
