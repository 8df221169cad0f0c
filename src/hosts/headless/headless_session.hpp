// One headless run of the real game, in-process: a parsed script in, the
// exit status and the final state out. run_headless wraps it with files and
// standard error; tests call it directly so a whole match runs in
// milliseconds without spawning a process.
//
// Opens no file: outputs go to the sink given, the trace to the stream given.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "game/game.hpp"
#include "game/game_state.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_recorder.hpp"
#include "run/run.hpp"
#include "services/display.hpp"
#include "services/machine.hpp"
#include "services/service_error.hpp"

namespace hosts::headless {

// The end (exit status, how, the line for standard error) as every host
// reports it; the exit status is kExitSuccess also when the script ran out at
// a wait for a key, kExitUsage when a shot or dump could not be written.
struct HeadlessResult : common::RunEnd {
  services::Display display;  // the display as the run left it
  game::GameState state;      // the game's state as the run left it
};

// Plays `script` headless in `run` (its sources, recorder, trace and
// gate), on a fresh machine, until the program ends. The run's files are
// the caller's to close (run/run_files.hpp); the recording and the trace
// are whole when this returns.
// `look_while_held`, when given, is asked between the rests of a call the
// gate holds (HeadlessHost::look_while_held).
HeadlessResult run_script(run::Run& run, const common::Script& script, common::OutputSink& outputs,
                          const std::function<void()>& look_while_held = {});

// Runs `program` on a fresh machine, driven by `script` alone. `trace`,
// when not null, receives the call trace and is flushed at the end, however
// the run ended.
HeadlessResult run_script(const common::Script& script, common::OutputSink& outputs,
                          std::ostream* trace, run::Program program = &game::run_game);

// A whole run from script text, all in memory, for tests.
struct ScriptRun : HeadlessResult {
  std::string trace;                           // the JSON-lines trace
  std::map<std::string, std::string> outputs;  // shot and dump files by name
};

// Parses `text` (throws common::ScriptError on a bad line) and runs it.
ScriptRun run_script_text(std::string_view text, std::string_view name = "script");

}  // namespace hosts::headless
