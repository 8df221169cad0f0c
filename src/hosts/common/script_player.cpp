// The script player: the timing rules of the script language in one place.
#include "hosts/common/script_player.hpp"

#include <string>

#include "hosts/common/display_dump.hpp"
#include "hosts/common/png_writer.hpp"
#include "program_identity.hpp"

namespace hosts::common {

ScriptPlayer::ScriptPlayer(const Script& script, OutputSink& outputs)
    : script_(script), outputs_(outputs) {}

void ScriptPlayer::play(services::Machine& machine, const HostMoment& now) {
  keys::TypeAhead type_ahead(machine);
  at_moment(now, machine, type_ahead);
}

void ScriptPlayer::at_moment(const HostMoment& now, const services::Machine& machine,
                             keys::KeySink& sink) {
  while (next_ < script_.commands.size()) {
    const ScriptCommand& command = script_.commands[next_];
    switch (command.kind) {
      case ScriptCommand::Kind::Key:
        // A full type-ahead drops the key, as the PC's did.
        sink.type(command.keystroke);
        rest_spent_at_polls_ = now.polls_done;
        break;
      case ScriptCommand::Kind::Break:
        sink.press_break();
        rest_spent_at_polls_ = now.polls_done;
        break;
      case ScriptCommand::Kind::Wait:
        if (!wait_until_polls_) wait_until_polls_ = now.polls_done + command.count;
        if (now.polls_done < *wait_until_polls_) return;
        wait_until_polls_.reset();
        break;
      case ScriptCommand::Kind::WaitMoments:
        // The moment now is counted already, at a pace point and at a rest
        // alike (a rest follows its poll's moment), so N moments on is N
        // pace points later.
        if (!wait_until_moment_) wait_until_moment_ = now.moment + command.count;
        if (now.moment < *wait_until_moment_) return;
        wait_until_moment_.reset();
        break;
      case ScriptCommand::Kind::Idle:
        if (!rest_answers_idle(now)) return;
        rest_spent_at_polls_ = now.polls_done;
        break;
      case ScriptCommand::Kind::Shot:
      case ScriptCommand::Kind::Dump:
        write_output(command, machine);
        break;
      case ScriptCommand::Kind::End:
        // Counted as run, so a host asked again finds the script finished.
        ++next_;
        throw services::ProgramEnd{
            services::ProgramEnd::Reason::HostStopped, services::kExitSuccess, {}};
    }
    ++next_;
  }
}

bool ScriptPlayer::rest_answers_idle(const HostMoment& now) const {
  // A rest belongs to the poll before it; only a poll after the last key (or
  // the last idle answered) can show that the game has read what it was
  // given and waits again. The key typed at this very rest is still unread.
  return now.resting && (!rest_spent_at_polls_ || now.polls_done > *rest_spent_at_polls_);
}

void ScriptPlayer::write_output(const ScriptCommand& command, const services::Machine& machine) {
  try {
    const std::string bytes = command.kind == ScriptCommand::Kind::Shot
                                  ? screen_png(machine.display())
                                  : display_dump_json(machine.display());
    outputs_.write(script_.file_of(command), bytes);
  } catch (const std::runtime_error& error) {
    throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitUsage,
                               std::string(app::kProgramName) + ": " + script_.name + ":" +
                                   std::to_string(command.line) + ": " + error.what()};
  }
}

}  // namespace hosts::common
