// The kept moments of a replay, and how one is taken.
#include "hosts/common/replay_checkpoints.hpp"

#include <utility>

namespace hosts::common {

void ReplayCheckpoints::keep(ReplayCheckpoint checkpoint) {
  if (kept_.size() == kMostKept) {
    spacing_ *= 2;
    std::vector<ReplayCheckpoint> thinned;
    thinned.reserve(kMostKept);
    for (ReplayCheckpoint& kept : kept_) {
      if (kept.round % spacing_ == 0) thinned.push_back(std::move(kept));
    }
    kept_ = std::move(thinned);
    if (!wants(checkpoint.round)) return;
  }
  kept_.push_back(std::move(checkpoint));
}

const ReplayCheckpoint* ReplayCheckpoints::last_by_moment(std::uint64_t moment) const {
  const ReplayCheckpoint* last = nullptr;
  for (const ReplayCheckpoint& checkpoint : kept_) {
    if (checkpoint.place.moment > moment) break;
    last = &checkpoint;
  }
  return last;
}

const ReplayCheckpoint* ReplayCheckpoints::last_by_time(services::EmulatedNs emulated_ns) const {
  const ReplayCheckpoint* last = nullptr;
  for (const ReplayCheckpoint& checkpoint : kept_) {
    if (checkpoint.place.emulated_ns >= emulated_ns) break;
    last = &checkpoint;
  }
  return last;
}

ReplayCheckpoint checkpoint_at_start_prompt(std::size_t round, const services::Machine& machine,
                                            const game::GameState& state,
                                            const ScriptPlayer& player) {
  ReplayCheckpoint checkpoint{round,
                              {machine.moments(), machine.polls(), machine.now_ns()},
                              machine.snapshot(),
                              state,
                              player.position()};
  // poll_key counts its poll and its moment before it calls the host: the
  // run resumed from here makes that poll again, and counts them again.
  --checkpoint.machine.moments;
  --checkpoint.machine.polls;
  return checkpoint;
}

}  // namespace hosts::common
