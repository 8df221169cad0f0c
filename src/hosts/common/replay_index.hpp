// The map of a recording that a replay's timeline and its seeking go by:
// where each round's start prompt stands (moment, key polls, emulated time,
// the scores it starts from), where each match's final score comes up, and
// where the replay ends. It is made by playing the recording once, silently,
// on a host that neither paces, shows nor sounds: the game is deterministic,
// so the replay shown later reaches every one of these places at exactly the
// same moment.
//
// Plain data out of a script: no files, no real time, no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/replay_checkpoints.hpp"
#include "hosts/common/script.hpp"
#include "services/clock.hpp"
#include "services/exit_status.hpp"

namespace hosts::common {

// One place in a replay: the machine's counts when the host was called there.
struct ReplayPlace {
  std::uint64_t moment = 0;  // machine.moments() at that call
  std::uint64_t polls = 0;   // machine.polls() at that call
  services::EmulatedNs emulated_ns = 0;
  bool operator==(const ReplayPlace&) const = default;
};

struct IndexedRound {
  // The pace point just before the first poll of the round's start prompt:
  // the arena is drawn and "PRESS ANY KEY TO START" stands on row 25.
  ReplayPlace start;
  int match = 1;          // counted from 1
  int player1_score = 0;  // the scores the round starts from
  int player2_score = 0;
};

struct IndexedMatchEnd {
  // The pace point just before the first poll of "DO YOU WANT TO PLAY AGAIN?",
  // with the final score on the screen.
  ReplayPlace final_score;
  int match = 1;
  int player1_score = 0;
  int player2_score = 0;
};

struct ReplayIndex {
  std::vector<IndexedRound> rounds;
  std::vector<IndexedMatchEnd> match_ends;
  // The last call of the host before the replay ended, and how it ended.
  ReplayPlace end;
  int exit_status = services::kExitSuccess;
  // Kept moments at round starts, for a seek to start from.
  ReplayCheckpoints checkpoints;

  // The round being played at `moment` (0-based index into rounds), or
  // nullopt before the first round's start prompt.
  std::optional<std::size_t> round_at(std::uint64_t moment) const;
  // The scores standing at `moment`: those the round being played started
  // from, or a match's final score once it is up.
  std::pair<int, int> scores_at(std::uint64_t moment) const;
  // Where End takes a replay: the last final score, or the end when the
  // recording stops before any match is over.
  std::uint64_t final_moment() const;
};

// Plays `script` silently to its end and maps it, keeping checkpoints on
// the way. Shots and dumps are not written. Fast: about as long as a
// headless run of the script (some 50 to 100 us a round natively).
// `now_and_then`, when given, is called at every kRoundsBetweenTurns-th
// round start, so that a host that must keep answering meanwhile (the page)
// can take its turn.
inline constexpr std::size_t kRoundsBetweenTurns = 128;
ReplayIndex index_replay(const Script& script, const std::function<void()>& now_and_then = {});

// "round 5 of 17, 3 : 1" for the place `moment` of `index`, or "title" before
// the first round.
std::string describe_place(const ReplayIndex& index, std::uint64_t moment);

}  // namespace hosts::common
