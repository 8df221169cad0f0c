// Chambers of a room by one depth-first search with low links.
#include "players/room_fill.hpp"

#include <algorithm>

#include "players/territory.hpp"

namespace players {

namespace {

constexpr int kSides[4] = {-1, 1, -kPaddedColumns, kPaddedColumns};
constexpr std::uint8_t kTie = 3;

}  // namespace

int RoomFill::fillable(const Board& board, int x, int y, const std::uint8_t* only,
                       std::uint8_t mark) {
  const std::uint8_t* open = board.open_cells().data();
  if (++pass_ == 0) {
    seen_.fill(0);
    pass_ = 1;
  }
  const int head = cell_of(x, y);
  std::uint16_t counter = 0;
  const auto enter = [&](int cell) {
    const std::size_t i = static_cast<std::size_t>(cell);
    seen_[i] = pass_;
    order_[i] = low_[i] = ++counter;
    cells_[i] = 1;
    best_[i] = 0;
    hanging_[i] = 0;
  };
  enter(head);
  stack_[0] = {head, 0};
  int depth = 1;
  while (depth > 0) {
    Frame& frame = stack_[static_cast<std::size_t>(depth - 1)];
    const std::size_t at = static_cast<std::size_t>(frame.cell);
    if (frame.side < 4) {
      const int next = frame.cell + kSides[frame.side++];
      const std::size_t n = static_cast<std::size_t>(next);
      if (open[n] == 0 || (only != nullptr && only[n] != mark)) continue;
      if (seen_[n] == pass_) {
        // A cell met before (the parent among them: the test below is
        // "not above", so its own order in low_ does no harm).
        low_[at] = std::min(low_[at], order_[n]);
        continue;
      }
      enter(next);
      stack_[static_cast<std::size_t>(depth++)] = {next, 0};
      continue;
    }
    // Every side of this cell is done: what hangs from it is known.
    best_[at] = std::max(best_[at], hanging_[at]);
    if (--depth == 0) break;
    const std::size_t parent =
        static_cast<std::size_t>(stack_[static_cast<std::size_t>(depth - 1)].cell);
    if (low_[at] >= order_[parent]) {
      // Nothing below reaches above the parent: the parent is the only way
      // in, and what lies below is a chamber hanging from it.
      const int value = cells_[at] + best_[at];
      hanging_[parent] = static_cast<std::uint16_t>(std::max<int>(hanging_[parent], value));
    } else {
      // Same chamber as the parent's own.
      low_[parent] = std::min(low_[parent], low_[at]);
      cells_[parent] = static_cast<std::uint16_t>(cells_[parent] + cells_[at]);
      best_[parent] = std::max(best_[parent], best_[at]);
    }
  }
  reached_ = counter - 1;
  return hanging_[static_cast<std::size_t>(head)];
}

SplitRooms RoomFill::split(const Board& board, const std::array<ModelCycle, 2>& cycles,
                           int short_frontier) {
  SplitRooms result;
  const std::uint8_t* open = board.open_cells().data();
  owner_.fill(0);
  // Each queue holds one level after another; begin..end is the level being
  // expanded. Level n arrives at n * 6 / speed, in sixths of a step.
  int begin[2] = {0, 0};
  int end[2] = {0, 0};
  int level[2] = {0, 0};
  const int pace[2] = {6 / cycles[0].speed, 6 / cycles[1].speed};
  for (int p = 0; p < 2; ++p) {
    const ModelCycle& cycle = cycles[static_cast<std::size_t>(p)];
    const std::size_t start = static_cast<std::size_t>(cell_of(cycle.x, cycle.y));
    if (owner_[start] != 0) {
      owner_[start] = kTie;
      continue;
    }
    owner_[start] = static_cast<std::uint8_t>(p + 1);
    claimed_at_[start] = 0;
    queue_[static_cast<std::size_t>(p)][static_cast<std::size_t>(end[p]++)] =
        static_cast<std::uint16_t>(start);
    ++result.owned[p];
  }
  for (;;) {
    const bool live[2] = {begin[0] < end[0], begin[1] < end[1]};
    if (!live[0] && !live[1]) break;
    const int next_time[2] = {(level[0] + 1) * pace[0], (level[1] + 1) * pace[1]};
    const int time = !live[0]   ? next_time[1]
                     : !live[1] ? next_time[0]
                                : std::min(next_time[0], next_time[1]);
    for (int p = 0; p < 2; ++p) {
      if (!live[p] || next_time[p] != time) continue;
      const std::uint8_t me = static_cast<std::uint8_t>(p + 1);
      auto& queue = queue_[static_cast<std::size_t>(p)];
      const int level_end = end[p];
      for (int i = begin[p]; i < level_end; ++i) {
        const int cell = queue[static_cast<std::size_t>(i)];
        // A cell lost to a tie after it was queued leads nowhere.
        if (owner_[static_cast<std::size_t>(cell)] != me) continue;
        for (const int side : kSides) {
          const std::size_t next = static_cast<std::size_t>(cell + side);
          if (open[next] == 0) continue;
          std::uint8_t& owner = owner_[next];
          if (owner == 0) {
            owner = me;
            claimed_at_[next] = static_cast<std::uint16_t>(time);
            queue[static_cast<std::size_t>(end[p]++)] = static_cast<std::uint16_t>(next);
            ++result.owned[p];
          } else if (owner != me) {
            // Long already: the rest of the split is not needed.
            if (++result.frontier > short_frontier) return result;
            if (owner != kTie && claimed_at_[next] == time) {
              --result.owned[owner - 1];
              owner = kTie;
            }
          }
        }
      }
      begin[p] = level_end;
      ++level[p];
    }
  }
  for (int p = 0; p < 2; ++p) {
    const ModelCycle& cycle = cycles[static_cast<std::size_t>(p)];
    result.fillable[p] =
        fillable(board, cycle.x, cycle.y, owner_.data(), static_cast<std::uint8_t>(p + 1));
  }
  return result;
}

}  // namespace players
