// Host moments from the machine's counts.
#include "keys/host_moment.hpp"

namespace keys {

HostMoment HostMoment::at_pace(const services::Machine& machine, services::PacePoint point) {
  const std::uint64_t polls = machine.polls();
  // A KeyPoll point counts its poll beforehand, so with polls() at 5 four are done; the polls > 0
  // test keeps 0 - 1 from wrapping.
  const bool poll_under_way = point == services::PacePoint::KeyPoll && polls > 0;
  return {machine.moments(), poll_under_way ? polls - 1 : polls, false, poll_under_way};
}

HostMoment HostMoment::at_rest(const services::Machine& machine) {
  return {machine.moments(), machine.polls(), true, false};
}

}  // namespace keys
