// The in-process headless run: machine, host, trace and the game.
#include "hosts/headless/headless_session.hpp"

#include <memory>
#include <sstream>

#include "game/game.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/trace_writer.hpp"
#include "hosts/headless/headless_host.hpp"
#include "services/machine.hpp"

namespace hosts::headless {

HeadlessResult run_script(const common::Script& script, common::OutputSink& outputs,
                          std::ostream* trace, Program program, const RunAdditions& additions) {
  HeadlessHost host(script, outputs);
  for (keys::KeySource* source : additions.sources) host.add_source(*source);
  if (additions.recorder != nullptr) host.record_to(*additions.recorder);
  if (additions.gate != nullptr) host.hold_at(*additions.gate, *additions.script_sink);
  std::unique_ptr<common::TraceWriter> writer;
  if (trace != nullptr) writer = std::make_unique<common::TraceWriter>(*trace);
  services::Machine machine(host, writer.get());

  HeadlessResult result;
  game::GameState own_state;
  game::GameState& state = additions.state != nullptr ? *additions.state : own_state;
  static_cast<common::RunEnd&>(result) = common::run_to_end([&] { program(machine, state); });
  // Ended here rather than by the caller, so that a run in memory (a test,
  // a source's own checks) has the whole recording when this returns.
  if (additions.recorder != nullptr) {
    common::end_recording(*additions.recorder,
                          result.end.reason == services::ProgramEnd::Reason::HostStopped,
                          machine.moments());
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
