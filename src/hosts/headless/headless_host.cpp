// The script-driven host of headless runs and golden tests.
#include "hosts/headless/headless_host.hpp"

#include <string>

#include "hosts/common/display_dump.hpp"
#include "hosts/common/png_writer.hpp"

namespace hosts::headless {

using common::ScriptCommand;

HeadlessHost::HeadlessHost(const common::Script& script, common::OutputSink& outputs)
    : script_(script), outputs_(outputs) {}

void HeadlessHost::keep_pace(services::Machine& machine, services::PacePoint point) {
  // At a KeyPoll pace point the poll is already counted but has not yet
  // looked at the keyboard: keys typed now are the ones it will see.
  const std::uint64_t polls = machine.polls();
  const bool poll_under_way = point == services::PacePoint::KeyPoll && polls > 0;
  run_commands(machine, poll_under_way ? polls - 1 : polls, false);
}

void HeadlessHost::wait_for_input(services::Machine& machine) {
  if (next_ >= script_.commands.size()) {
    throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
  }
  run_commands(machine, machine.polls(), true);
}

void HeadlessHost::program_ended(const services::Machine&) {
  // Nothing to show or release: the runner writes the final dump itself.
}

void HeadlessHost::run_commands(services::Machine& machine, std::uint64_t polls_done,
                                bool game_at_rest) {
  while (next_ < script_.commands.size()) {
    const ScriptCommand& command = script_.commands[next_];
    switch (command.kind) {
      case ScriptCommand::Kind::Key:
        // A full type-ahead drops the key, as the PC's did.
        machine.type_key(command.keystroke);
        break;
      case ScriptCommand::Kind::Break:
        machine.press_break();
        break;
      case ScriptCommand::Kind::Wait:
        if (!wait_until_polls_) wait_until_polls_ = polls_done + command.polls;
        if (polls_done < *wait_until_polls_) return;
        wait_until_polls_.reset();
        break;
      case ScriptCommand::Kind::WaitMoments:
        // The moment now is counted already, at a pace point and at a rest
        // alike (a rest follows its poll's moment), so N moments on is N
        // pace points later.
        if (!wait_until_moment_) wait_until_moment_ = machine.moments() + command.moments;
        if (machine.moments() < *wait_until_moment_) return;
        wait_until_moment_.reset();
        break;
      case ScriptCommand::Kind::Idle:
        if (!game_at_rest) return;
        // One empty poll answers one idle: `idle` twice waits for two.
        game_at_rest = false;
        break;
      case ScriptCommand::Kind::Shot:
      case ScriptCommand::Kind::Dump:
        write_output(command, machine);
        break;
    }
    ++next_;
  }
}

void HeadlessHost::write_output(const ScriptCommand& command, const services::Machine& machine) {
  try {
    const std::string bytes = command.kind == ScriptCommand::Kind::Shot
                                  ? common::screen_png(machine.display())
                                  : common::display_dump_json(machine.display());
    outputs_.write(command.file, bytes);
  } catch (const std::runtime_error& error) {
    throw services::ProgramEnd{
        services::ProgramEnd::Reason::HostStopped, kOutputFailureStatus,
        script_.name + ":" + std::to_string(command.line) + ": " + error.what()};
  }
}

}  // namespace hosts::headless
