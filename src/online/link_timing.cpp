// The round trip, the loss and the input delay.
#include "online/link_timing.hpp"

#include <algorithm>
#include <cmath>

namespace online {

int LinkTiming::delay_steps_for(double round_trip_ms, int loss_permille) {
  // The peer's progress must arrive before the step that needs it: a
  // one-way trip and a little room, and with loss room for one repeat.
  const double margin_ms = 10.0 + (loss_permille >= 10 ? 50.0 : 0.0);
  const double steps = std::ceil((std::max(round_trip_ms, 0.0) / 2.0 + margin_ms) / 50.0);
  return std::clamp(static_cast<int>(steps), 1, kMostDelaySteps);
}

void LinkTiming::handshake_took(double round_trip_ms) {
  round_trip_ms_ = round_trip_ms;
  delay_steps_ = delay_steps_for(round_trip_ms_, 0);
}

void LinkTiming::heard(const Update& update, std::uint32_t now_ms, Clock::time_point at) {
  // Round trip: our stamp came back, less the time the peer held it.
  if (update.echo_ms != 0 && update.echo_ms <= now_ms) {
    const double sample = static_cast<double>(now_ms - update.echo_ms) - update.echo_age_ms;
    if (sample >= 0 && sample < 60'000) {
      round_trip_ms_ = round_trip_ms_ < 0 ? sample : round_trip_ms_ * 0.875 + sample * 0.125;
    }
  }
  peer_stamp_ms_ = update.stamp_ms;
  peer_stamp_heard_ = at;
  if (updates_heard_ == 0) first_update_heard_ = update.update_number;
  ++updates_heard_;
  last_update_heard_ = std::max(last_update_heard_, update.update_number);
  peer_loss_permille_ = update.loss_permille;
}

void LinkTiming::fill_in(Update& update, Clock::time_point at) const {
  update.echo_ms = peer_stamp_ms_;
  if (peer_stamp_ms_ != 0) {
    update.echo_age_ms = static_cast<std::uint16_t>(std::min<long long>(
        65535,
        std::chrono::duration_cast<std::chrono::milliseconds>(at - peer_stamp_heard_).count()));
  }
  update.loss_permille = 0;
  if (updates_heard_ > 20 && last_update_heard_ >= first_update_heard_) {
    const double expected = last_update_heard_ - first_update_heard_ + 1.0;
    const double lost = std::max(0.0, 1.0 - updates_heard_ / expected);
    update.loss_permille = static_cast<std::uint16_t>(std::lround(std::min(1.0, lost) * 1000.0));
  }
}

void LinkTiming::adapt(Clock::time_point now) {
  if (round_trip_ms_ < 0) return;
  const int wanted = delay_steps_for(round_trip_ms_, peer_loss_permille_);
  if (wanted > delay_steps_) {
    delay_steps_ = wanted;
    lower_delay_since_.reset();
  } else if (wanted < delay_steps_) {
    if (!lower_delay_since_) lower_delay_since_ = now;
    if (now - *lower_delay_since_ >= kLowerDelayAfter) {
      delay_steps_ = wanted;
      lower_delay_since_.reset();
    }
  } else {
    lower_delay_since_.reset();
  }
}

}  // namespace online
