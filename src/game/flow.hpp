// The states of the flow that are too small for a unit of their own:
// StartUp, which builds the trail stamp, and MatchStart. run_game (game.hpp)
// chains them with the content units.
#pragma once

#include "game/game_state.hpp"
#include "services/machine.hpp"

namespace game {

// Hides the key line, takes the graphics screen, draws the 3x3 colour-1
// square at (1,1)-(3,3), captures it into state.trail_block and clears the
// screen again. Leaves the cursor at row 1, column 1.
void start_up(services::Machine& pc, GameState& state);

// Both scores back to 0; nothing else is reset (the random sequence runs on).
void match_start(GameState& state);

}  // namespace game
