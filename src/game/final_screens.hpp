// The end of a match: FinalScore, ReplayQuestion and the ExitSequence up to
// (not including) end_program, which the flow calls. Uses the text screen
// services, poll_key and drain_keys; knows nothing of rounds or arenas.
#pragma once

#include "game/game_state.hpp"
#include "services/machine.hpp"

namespace game {

// The 40-column text screen with both scores (exactly one of them 10), the
// blinking winner line, a discard of waiting keys and the replay question.
void final_score(services::Machine& pc, const GameState& state);

enum class ReplayAnswer { PlayAgain, Leave };

// Polls until "Y" or "N" (upper case only); every other key string is thrown
// away. Keeps the last key in state.answer_key.
ReplayAnswer replay_question(services::Machine& pc, GameState& state);

// The 80-column text screen with the key line and the farewell line, in the
// blinking colour the winner line chose. The caller then ends the program.
void exit_sequence(services::Machine& pc);

}  // namespace game
