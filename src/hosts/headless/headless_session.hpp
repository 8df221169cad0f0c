// One headless run of the real game, in-process: a parsed script in, the
// exit status and the final state out. run_headless wraps it with files and
// standard error; tests call it directly so a whole match runs in
// milliseconds without spawning a process.
//
// Opens no file: outputs go to the sink given, the trace to the stream given.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.hpp"
#include "game/game_state.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_recorder.hpp"
#include "keys/key_gate.hpp"
#include "keys/key_source.hpp"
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

// What runs on the machine: the game, unless a test needs a program that
// misbehaves on purpose.
using Program = void (*)(services::Machine&, game::GameState&);

// What a run may add to its script: other key sources (the computer player,
// a bot, the peer), the game state they read, and a recorder.
struct RunAdditions {
  // The game runs on this state when given, so sources made beforehand can
  // read it; it must outlive the run.
  game::GameState* state = nullptr;
  // Asked after the script at every call, in this order.
  std::vector<keys::KeySource*> sources;
  // Hears every call and key; ended where the run ends.
  common::ScriptRecorder* recorder = nullptr;
  // Holds every call until it opens; the script types into `script_sink`
  // (both or neither; see HeadlessHost::hold_at).
  keys::KeyGate* gate = nullptr;
  keys::KeySink* script_sink = nullptr;
};

// Runs `program` on a fresh machine, driven by `script`. `trace`, when not
// null, receives the call trace and is flushed at the end, however the run
// ended.
HeadlessResult run_script(const common::Script& script, common::OutputSink& outputs,
                          std::ostream* trace, Program program = &game::run_game,
                          const RunAdditions& additions = {});

// A whole run from script text, all in memory, for tests.
struct ScriptRun : HeadlessResult {
  std::string trace;                           // the JSON-lines trace
  std::map<std::string, std::string> outputs;  // shot and dump files by name
};

// Parses `text` (throws common::ScriptError on a bad line) and runs it.
ScriptRun run_script_text(std::string_view text, std::string_view name = "script");

}  // namespace hosts::headless
