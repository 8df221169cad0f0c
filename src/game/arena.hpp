// RoundStart: a fresh arena on the graphics screen (five random obstacles,
// the white frame, the title and score line, the start corridor), the start
// prompt, and both cycles at their start places. Uses the display services,
// random_unit and wait_key; nothing of an earlier round carries over except
// the random sequence.
#pragma once

#include <array>

#include "game/game_state.hpp"
#include "services/machine.hpp"

namespace game {

// An obstacle from five random units (each 0 <= r < 1), in the order x, y,
// width, height, colour. Pixels; x 2..301, y 14..183, extents 20..39,
// colour 1..3.
Obstacle obstacle_from_units(const std::array<float, 5>& units);

// The next obstacle, from five consecutive values of random_unit.
Obstacle next_obstacle(services::Machine& pc);

// Builds the arena, shows both scores (0..9 each), waits for the start key
// and places the cycles. Counts the round in state.rounds_started.
void round_start(services::Machine& pc, GameState& state);

// round_start's two halves, in that order: everything up to the start
// prompt, and from the wait for the start key on. Apart only so that a
// run restored to a round's start prompt can go on from there
// (resume_at_start_prompt, game.hpp).
void show_round_start_prompt(services::Machine& pc, GameState& state);
void take_round_start_key(services::Machine& pc, GameState& state);

}  // namespace game
