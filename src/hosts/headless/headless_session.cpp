// The in-process headless run: machine, host, trace and the game.
#include "hosts/headless/headless_session.hpp"

#include <optional>
#include <sstream>

#include "hosts/common/text_out.hpp"
#include "hosts/headless/headless_host.hpp"

namespace hosts::headless {

// Plays a script through a headless host and gathers how the run ended, with the last state and
// display, into one result. The three entry points stack: the text form parses and keeps
// everything in memory, the next builds its own run around a trace stream and a program, and both
// end up in the overload that plays a run already set up.
HeadlessResult run_script(run::Run& run, const common::Script& script, common::OutputSink& outputs,
                          const std::function<void()>& look_while_held) {
  HeadlessHost host(script, outputs, run);
  if (look_while_held) host.look_while_held(look_while_held);
  HeadlessResult result;
  static_cast<common::RunEnd&>(result) = run.play(host);
  host.program_ended(run.machine());
  result.state = run.state();
  result.display = run.machine().display();
  return result;
}

HeadlessResult run_script(const common::Script& script, common::OutputSink& outputs,
                          std::ostream* trace, run::Program program) {
  // Declared ahead of the run, which is given a pointer to it, so that it is destroyed after the
  // run.
  std::optional<common::StreamTextOut> trace_out;
  if (trace != nullptr) trace_out.emplace(*trace);
  run::RunSettings settings;
  settings.trace = trace_out ? &*trace_out : nullptr;
  settings.program = program;
  run::Run run(settings);
  return run_script(run, script, outputs);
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
