// The tournament: whole matches of the real game, headless and in-process
// (match_play.hpp), between two players named on the command line, each
// side playing player 1 in one half of the matches and player 2 in the
// other, on the same arenas. Prints the rounds and matches each side won
// and, for the computer, how long its decisions took.
//
//   [--matches N] [--threads T] [--bot-timeout MS] PLAYER_A PLAYER_B
//
// PLAYER is easy, normal, hard or baseline, or bot:COMMAND for a bot (see
// docs/bots.md), run and waited for as `zepra --headless ... --bot` runs it;
// each match runs bots of its own. A bot that fails ends the tournament
// with status 3 and its reason. The table does not depend on the number of
// threads: each match plays arenas of its own whichever thread runs it.
// With ZEPRA_TOURNAMENT_LOG set, how each round ended goes to standard error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tournament {

// `args` are the words after the program's name (or after --tournament).
// Returns the exit status: 0, 2 for a bad option, 3 for a failed bot.
int run_tournament(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tournament
