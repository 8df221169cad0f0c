// StepLoop: the steps of play of one round. Each step takes at most one key,
// pauses, steers, moves both cycles, probes one pixel ahead of each and, when
// neither hit anything, stamps both trails. Uses poll_key, idle_pause,
// read_pixel and stamp_block; it never ends the program itself.
#pragma once

#include <optional>

#include "game/game_state.hpp"
#include "services/machine.hpp"

namespace game {

// How a round of play ended.
struct StepOutcome {
  enum class Kind {
    Crash,     // a probe found something; `crasher` says whose
    NewMatch,  // "R": the match is abandoned
    Quit,      // "B": the program is to end at once
  };
  Kind kind = Kind::Crash;
  int crasher = 0;  // 1 or 2 for Crash, 0 otherwise
};

// One step of play: one poll, the pause, the keys, both moves and probes,
// and the stamps when nothing was hit. Returns the outcome when this step
// ended the round, nullopt when play goes on. Counted in state.steps_played.
std::optional<StepOutcome> play_step(services::Machine& pc, GameState& state);

// Runs steps on the cycles as round_start placed them until one of the three
// outcomes. On Crash, state.crasher is set and both cycles hold their moved,
// unstamped centres (up to 2 pixels off the screen). Each step is counted in
// state.steps_played.
StepOutcome step_loop(services::Machine& pc, GameState& state);

}  // namespace game
