// CrashSequence: the chirp, the crash message, the rings around the wreck,
// the point for the other player, and either the lead-in to the next round or
// the end of the match. Reads no key except in its closing discard. Uses the
// tone, text, circle and pause services and drain_keys.
#pragma once

#include "game/game_state.hpp"
#include "services/machine.hpp"

namespace game {

enum class CrashResult {
  NextRound,  // both scores below 10: the pause and the discard have run
  MatchOver,  // a score reached 10: straight on to the final screen
};

// Runs the sequence for state.crasher (1 or 2) around that player's moved
// centre, which may lie up to 2 pixels off the screen. Scores are 0..9 on
// entry; exactly one rises by 1.
CrashResult crash_sequence(services::Machine& pc, GameState& state);

}  // namespace game
