// The script-driven host of headless runs and golden tests.
#include "hosts/headless/headless_host.hpp"

namespace hosts::headless {

HeadlessHost::HeadlessHost(const common::Script& script, common::OutputSink& outputs)
    : player_(script, outputs) {}

void HeadlessHost::keep_pace(services::Machine& machine, services::PacePoint point) {
  player_.play(machine, common::HostMoment::at_pace(machine, point));
}

void HeadlessHost::wait_for_input(services::Machine& machine) {
  if (player_.finished()) {
    throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
  }
  player_.play(machine, common::HostMoment::at_rest(machine));
}

void HeadlessHost::program_ended(const services::Machine&) {
  // Nothing to show or release: the runner writes the final dump itself.
}

}  // namespace hosts::headless
