// The game's entry: runs the whole flow, from StartUp to the end of the
// program, on the machine it is given. It returns only by the ProgramEnd that
// the services throw (end_program, a break, a service error, a host stop).
#pragma once

#include "game/game_state.hpp"
#include "services/machine.hpp"

namespace game {

// Runs the game from StartUp; `state` is kept up to date as it goes, so a
// caller (a test, the soak run) can look at it after the ProgramEnd.
[[noreturn]] void run_game(services::Machine& pc, GameState& state);

// Goes on with a run that stands at a round's start prompt: `pc` and
// `state` restored to just before the prompt's first key poll, as a run of
// run_game left them there (a replay's checkpoint). From there the calls
// are exactly those run_game made.
[[noreturn]] void resume_at_start_prompt(services::Machine& pc, GameState& state);

}  // namespace game
