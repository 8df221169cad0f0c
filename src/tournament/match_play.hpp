// One match of a tournament: the real headless run, in-process, with the
// players a command line would give it, its prompts answered by the same
// script a person would write for `zepra --headless` (docs/bots.md), and a
// watcher that notes how each round ended. Nothing of the play differs
// from `zepra --headless match.txt --bot 1 BOT --computer 2 --level hard`:
// the same sources, asked in the same order at the same calls.
//
// Match `index` k > 0 first lets 2k matches go by with nobody steering
// (every round of them ends at once in the corridor), so each match of a
// tournament plays arenas of its own and can run on any thread.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tournament {

// A player by name: "easy", "normal", "hard", "baseline" or "bot:COMMAND".
struct Seats {
  std::string player1;
  std::string player2;
};

// How one round ended.
struct RoundEnd {
  int crasher = 0;    // the cycle the game counted as crashed (1 or 2)
  bool both = false;  // both probes hit in that step (the game gives player 2 the point)
  long long steps = 0;
  bool operator==(const RoundEnd&) const = default;
};

// How long the computer's decisions took, in nanoseconds, one a step it was
// asked in play (measured around it by the tournament, never by the
// computer, which reads no clock).
// The slowest decision of a match is named by its round (from 1) and the
// step of that round whose poll it was for, so the position can be played
// again and looked at (`--trace`).
struct SlowestDecision {
  std::int64_t nanoseconds = -1;  // -1: none timed
  int round = 0;
  long long step = 0;
};
struct DecisionTimes {
  std::vector<std::int64_t> player[2];
  SlowestDecision slowest[2];
};

// How a cycle turned over the match: its changes of course, and how many of
// them another followed within three steps (a jog, a staircase); and the
// same while the two could still meet, leaving out the filling of a room of
// its own once walled apart, where every lane ends in two quick turns.
struct Turning {
  long long turns = 0;
  long long turned_again_soon = 0;
  long long turns_in_contact = 0;
  long long turned_again_soon_in_contact = 0;
};

struct MatchOutcome {
  std::vector<RoundEnd> rounds;
  Turning turning[2];   // by cycle
  std::string failure;  // why a bot ended the match; empty if none did
  DecisionTimes times;
};

// The script a person gives `zepra --headless` to play one match after
// `skipped` matches nobody steers.
std::string match_script(int skipped);

// Plays match `index`; a bot's warnings of ignored answers go to
// `warnings`; the run's trace (as `--trace` writes it) to `trace` when it is
// not null. Throws std::invalid_argument for an unknown player name.
MatchOutcome play_match(const Seats& seats, int index, int bot_timeout_ms, bool time_decisions,
                        std::ostream& warnings, std::ostream* trace = nullptr);

// Whether `name` names a player (a level, "baseline" or "bot:" with a command).
bool known_player(const std::string& name);

}  // namespace tournament
