// The script-driven host of headless runs and golden tests.
#include "hosts/headless/headless_host.hpp"

#include <chrono>

namespace hosts::headless {

HeadlessHost::HeadlessHost(const common::Script& script, common::OutputSink& outputs, run::Run& run)
    : player_(script, outputs), run_(run) {}

void HeadlessHost::serve_sources(services::Machine& machine, const keys::HostMoment& now) {
  run_.call_began(now);
  player_.at_moment(now, machine, run_.typist_sink(machine));
  if (keys::KeyGate* gate = run_.gate()) {
    // At a rest the script has typed what it had: what it types next needs
    // more polls first, unless it has run out.
    const keys::LocalTyping typing =
        player_.finished() ? keys::LocalTyping::Never : keys::LocalTyping::AfterMorePolls;
    while (!gate->open(now, machine, typing)) {
      if (look_while_held_ != nullptr) (*look_while_held_)();
      gate->serve(kLongestHeldRest);
    }
  }
  run_.sources_type(now, machine);
}

void HeadlessHost::keep_pace(services::Machine& machine, services::PacePoint point) {
  serve_sources(machine, keys::HostMoment::at_pace(machine, point));
}

void HeadlessHost::wait_for_input(services::Machine& machine) {
  const bool script_done = player_.finished();
  serve_sources(machine, keys::HostMoment::at_rest(machine));
  // Nobody is left to answer: the run ends where it waits.
  if (run_.gate() == nullptr && script_done && machine.keys_waiting() == 0 &&
      !machine.break_note()) {
    throw services::ProgramEnd{
        services::ProgramEnd::Reason::HostStopped, services::kExitSuccess, {}};
  }
}

void HeadlessHost::program_ended(const services::Machine&) {
  // Nothing to show or release: the runner writes the final dump itself.
}

}  // namespace hosts::headless
