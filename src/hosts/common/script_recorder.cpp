// The recorder's placement of commands. It mirrors the player's reading of
// `wait`: a wait starts at the host call where the command before it ran,
// `wait N` ends at the first call with N more polls done, `wait N moments`
// at the first call N moments on. Polls done rise by at most one from one
// call to the next, and a rest is always the first call after its poll, so
// both land on calls the recorder can name.
#include "hosts/common/script_recorder.hpp"

#include <algorithm>

namespace hosts::common {

namespace {

ScriptCommand wait_for_polls(std::uint64_t polls) {
  ScriptCommand command;
  command.kind = ScriptCommand::Kind::Wait;
  command.count = polls;
  return command;
}

ScriptCommand wait_for_moments(std::uint64_t moments) {
  ScriptCommand command;
  command.kind = ScriptCommand::Kind::WaitMoments;
  command.count = moments;
  return command;
}

ScriptCommand command_of(ScriptCommand::Kind kind) {
  ScriptCommand command;
  command.kind = kind;
  return command;
}

}  // namespace

ScriptRecorder::ScriptRecorder(TextOut& out, std::string_view header)
    // Not owned: an alias that keeps nothing alive.
    : ScriptRecorder(std::shared_ptr<TextOut>(std::shared_ptr<TextOut>(), &out), header) {}

ScriptRecorder::ScriptRecorder(std::shared_ptr<TextOut> out, std::string_view header)
    : out_(std::move(out)) {
  while (!header.empty()) {
    const std::size_t end = std::min(header.find('\n'), header.size());
    const std::string_view line = header.substr(0, end);
    out_->write((line.empty() ? "#" : "# " + std::string(line)) + '\n');
    header.remove_prefix(std::min(end + 1, header.size()));
  }
  out_->flush();
}

void ScriptRecorder::host_called(const HostMoment& now) {
  if (!last_call_ || now.polls_done != last_call_->polls_done) first_after_poll_ = now;
  last_call_ = now;
  // The replay runs its first command at its first host call.
  if (!replay_at_) replay_at_ = now;
}

void ScriptRecorder::reach_same_polls() {
  if (last_call_->polls_done > replay_at_->polls_done) {
    write(wait_for_polls(last_call_->polls_done - replay_at_->polls_done));
    replay_at_ = first_after_poll_;
  }
}

void ScriptRecorder::reach_last_call() {
  reach_same_polls();
  // Within the same polls every call after the first is a pace point, one
  // moment after the call before it.
  if (last_call_->moment > replay_at_->moment) {
    write(wait_for_moments(last_call_->moment - replay_at_->moment));
    replay_at_ = last_call_;
  }
}

void ScriptRecorder::key_typed(const services::Keystroke& keystroke) {
  if (!last_call_ || ended_) return;
  reach_same_polls();
  ScriptCommand command = command_of(ScriptCommand::Kind::Key);
  command.keystroke = keystroke;
  write(command);
}

void ScriptRecorder::break_pressed() {
  if (!last_call_ || ended_) return;
  reach_last_call();
  write(command_of(ScriptCommand::Kind::Break));
}

void ScriptRecorder::run_stopped_by_host() {
  if (!last_call_ || ended_) return;
  reach_last_call();
  write(command_of(ScriptCommand::Kind::End));
  ended_ = true;
}

void ScriptRecorder::game_ended(std::uint64_t moments_at_end) {
  if (ended_) return;
  ended_ = true;
  out_->write("# the game ended by itself here\n");
  // The moment after the last one: the replay's game has ended before it.
  if (replay_at_) write(wait_for_moments(moments_at_end + 1 - replay_at_->moment));
  write(command_of(ScriptCommand::Kind::End));
}

void ScriptRecorder::write(const ScriptCommand& command) {
  out_->write(format_command(command) + '\n');
  out_->flush();
  check_written();
}

void ScriptRecorder::check_written() {
  if (out_->good() || failure_reported_) return;
  failure_reported_ = true;
  if (report_failure_) report_failure_();
}

}  // namespace hosts::common
