// The in-process headless run: machine, host, trace and the game.
#include "hosts/headless/headless_session.hpp"

#include <exception>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app_options.hpp"
#include "game/game.hpp"
#include "hosts/common/trace_writer.hpp"
#include "hosts/headless/headless_host.hpp"
#include "services/machine.hpp"

namespace hosts::headless {

namespace {

using Reason = services::ProgramEnd::Reason;

int status_for(const services::ProgramEnd& end) {
  switch (end.reason) {
    case Reason::Normal:
    case Reason::Break:
      return 0;
    case Reason::ServiceFailure:
      return 1;
    case Reason::HostStopped:
      return end.exit_status;
  }
  return 1;
}

std::string error_line_for(const services::ProgramEnd& end) {
  if (end.message.empty()) return {};
  // A service's message is the program's; a host's already names its line.
  if (end.reason == Reason::ServiceFailure)
    return std::string(app::kProgramName) + ": " + end.message;
  return end.message;
}

}  // namespace

HeadlessResult run_script(const common::Script& script, common::OutputSink& outputs,
                          std::ostream* trace, Program program, const RunAdditions& additions) {
  HeadlessHost host(script, outputs);
  for (keys::KeySource* source : additions.sources) host.add_source(*source);
  if (additions.recorder != nullptr) host.record_to(*additions.recorder);
  std::unique_ptr<common::TraceWriter> writer;
  if (trace != nullptr) writer = std::make_unique<common::TraceWriter>(*trace);
  services::Machine machine(host, writer.get());

  HeadlessResult result;
  game::GameState own_state;
  game::GameState& state = additions.state != nullptr ? *additions.state : own_state;
  try {
    program(machine, state);
    // A program that returns has not ended the way a program ends.
    throw std::logic_error("the program returned without ending");
  } catch (const services::ProgramEnd& end) {
    result.end = end;
    result.exit_status = status_for(end);
    result.error_line = error_line_for(end);
  } catch (const std::exception& error) {
    // Not a way the program can end; say so rather than lose the trace.
    result.end = {Reason::ServiceFailure, 1, error.what()};
    result.exit_status = 1;
    result.error_line = std::string(app::kProgramName) + ": internal error: " + error.what();
  }
  if (additions.recorder != nullptr) {
    if (result.end.reason == Reason::HostStopped) {
      additions.recorder->run_stopped_by_host();
    } else {
      additions.recorder->game_ended(machine.moments());
    }
  }
  host.program_ended(machine);
  if (writer) writer->finish();
  result.state = state;
  result.display = machine.display();
  return result;
}

ScriptRun run_script_text(std::string_view text, std::string_view name) {
  const common::Script script = common::parse_script(text, name);
  common::MemorySink outputs;
  std::ostringstream trace;
  ScriptRun run;
  static_cast<HeadlessResult&>(run) = run_script(script, outputs, &trace);
  run.trace = trace.str();
  run.outputs = outputs.files();
  return run;
}

}  // namespace hosts::headless
