// A few kept moments of a replay, so that a seek in a long recording runs
// from the nearest one before its target instead of from the start. Each
// is a round's start prompt: the game's flow there is plain (the arena is
// drawn, the game is about to wait for the start key), so the machine, the
// game state and the replay's place in its script are all there is to it,
// and game::resume_at_start_prompt goes on from them exactly as the run
// they were taken from went on.
//
// Bounded: at most kMostKept, spread evenly over the rounds (every round of
// a short recording, every 2^k-th of a long one), each about 170 KB (the
// picture, the text cells, the speaker's recent tones).
//
// Plain data; no files, no real time, no SDL.
#pragma once

#include <cstddef>
#include <vector>

#include "game/game_state.hpp"
#include "hosts/common/script_player.hpp"
#include "services/machine.hpp"

namespace hosts::common {

// The place a checkpoint stands: the pace point just before the first poll
// of a round's start prompt.
struct CheckpointPlace {
  std::uint64_t moment = 0;
  std::uint64_t polls = 0;
  services::EmulatedNs emulated_ns = 0;
};

struct ReplayCheckpoint {
  std::size_t round = 0;  // 0-based, into ReplayIndex::rounds
  CheckpointPlace place;
  // The machine as it was just before that poll (one moment and one poll
  // short of `place`), the game state, and where the replay's script stood.
  services::Machine::Snapshot machine;
  game::GameState state;
  ScriptPlayer::Position player;
};

class ReplayCheckpoints {
 public:
  static constexpr std::size_t kMostKept = 32;

  // Whether the start prompt of round `round` (0-based, offered in order)
  // is to be kept.
  bool wants(std::size_t round) const { return round % spacing_ == 0; }
  // Keeps a checkpoint that wants() asked for, thinning the kept ones to
  // every other (and doubling the spacing) when there are too many.
  void keep(ReplayCheckpoint checkpoint);

  // The last checkpoint at or before `moment`, or strictly before the
  // emulated instant `emulated_ns` (the pace points before a start prompt
  // may stand at its very instant: the arena costs no time); null when
  // there is none.
  const ReplayCheckpoint* last_by_moment(std::uint64_t moment) const;
  const ReplayCheckpoint* last_by_time(services::EmulatedNs emulated_ns) const;

  const std::vector<ReplayCheckpoint>& kept() const { return kept_; }
  std::size_t spacing() const { return spacing_; }

 private:
  std::vector<ReplayCheckpoint> kept_;
  std::size_t spacing_ = 1;
};

// Takes a checkpoint at the pace point before a start prompt's first poll:
// `machine` and `state` as they stand in that host call, `player` the
// replay's script before it plays at that call.
ReplayCheckpoint checkpoint_at_start_prompt(std::size_t round, const services::Machine& machine,
                                            const game::GameState& state,
                                            const ScriptPlayer& player);

}  // namespace hosts::common
