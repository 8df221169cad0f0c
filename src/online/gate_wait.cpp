// The game's wait at an online gate.
#include "online/gate_wait.hpp"

namespace online {

void GateWait::asked(const keys::HostMoment& now, Clock::time_point at) {
  if (at_ == now) return;
  at_ = now;
  since_ = at;
  holding_ = false;
}

void GateWait::went(Clock::time_point at) {
  since_ = at;
  holding_ = false;
}

bool GateWait::shows_waiting(Clock::time_point at) const {
  return holding_ && at_ && !at_->resting && at - since_ > kShowWaitingAfter;
}

}  // namespace online
