// Breadth-first searches on the coarse grid, one cell at a time.
#include "cell_by_cell_territory.hpp"

#include <algorithm>

namespace players_testing {

using players::Board;
using players::cell_of;
using players::kPaddedColumns;
using players::ModelCycle;
using players::Territory;

namespace {
constexpr int kNeighbours[4] = {-1, 1, -kPaddedColumns, kPaddedColumns};
constexpr std::uint8_t kTie = 3;
constexpr std::uint8_t kWall = 4;
}  // namespace

void CellByCellMeter::start_owners(const Board& board) {
  // One array for both questions a search asks of a cell (is it open, whose
  // is it), so each neighbour costs one read.
  const std::array<std::uint8_t, players::kGridCells>& open = board.open_cells();
  for (std::size_t cell = 0; cell < owner_.size(); ++cell) owner_[cell] = open[cell] ? 0 : kWall;
}

Territory CellByCellMeter::measure(const Board& board, const std::array<ModelCycle, 2>& cycles) {
  start_owners(board);
  Territory result;
  // Each player's queue holds one level after another; `begin..end` is the
  // level being expanded. Arrival time of level n: n * 6 / speed, in sixths
  // of a step for a cell of 3 pixels.
  int begin[2] = {0, 0};
  int end[2] = {0, 0};
  int level[2] = {0, 0};
  const int pace[2] = {6 / cycles[0].speed, 6 / cycles[1].speed};
  for (int p = 0; p < 2; ++p) {
    // The head's own cell is where the search starts even though the head's
    // own stamp usually covers its centre.
    const int start =
        cell_of(cycles[static_cast<std::size_t>(p)].x, cycles[static_cast<std::size_t>(p)].y);
    if (owner_[static_cast<std::size_t>(start)] == 1) {
      owner_[static_cast<std::size_t>(start)] = kTie;
      result.separated = false;
      continue;
    }
    owner_[static_cast<std::size_t>(start)] = static_cast<std::uint8_t>(p + 1);
    claimed_at_[static_cast<std::size_t>(start)] = 0;
    queue_[p][static_cast<std::size_t>(end[p]++)] = static_cast<std::uint16_t>(start);
    ++result.owned[p];
  }
  for (;;) {
    const bool live[2] = {begin[0] < end[0], begin[1] < end[1]};
    if (!live[0] && !live[1]) break;
    const int next_time[2] = {(level[0] + 1) * pace[0], (level[1] + 1) * pace[1]};
    int time = 1 << 30;
    for (int p = 0; p < 2; ++p) {
      if (live[p]) time = std::min(time, next_time[p]);
    }
    for (int p = 0; p < 2; ++p) {
      if (!live[p] || next_time[p] != time) continue;
      const std::uint8_t me = static_cast<std::uint8_t>(p + 1);
      const int level_end = end[p];
      for (int i = begin[p]; i < level_end; ++i) {
        const int cell = queue_[p][static_cast<std::size_t>(i)];
        // A cell lost to a tie after it was queued leads nowhere.
        if (owner_[static_cast<std::size_t>(cell)] != me) continue;
        int ways_on = 0;
        for (const int step : kNeighbours) {
          const int next = cell + step;
          std::uint8_t& owner = owner_[static_cast<std::size_t>(next)];
          if (owner == kWall) continue;
          ++ways_on;
          if (owner == 0) {
            owner = me;
            claimed_at_[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(time);
            queue_[p][static_cast<std::size_t>(end[p]++)] = static_cast<std::uint16_t>(next);
            ++result.owned[p];
          } else if (owner != me) {
            result.separated = false;
            if (owner != kTie && claimed_at_[static_cast<std::size_t>(next)] == time) {
              --result.owned[owner - 1];
              owner = kTie;
            }
          }
        }
        // Reached through its one open side: a pocket to end in, not to pass.
        if (ways_on <= 1) ++result.dead_ends[p];
      }
      begin[p] = level_end;
      ++level[p];
    }
  }
  result.reach[0] = result.owned[0];
  result.reach[1] = result.owned[1];
  return result;
}

int CellByCellMeter::reach_of(const Board& board, const ModelCycle& cycle) {
  start_owners(board);
  const int start = cell_of(cycle.x, cycle.y);
  owner_[static_cast<std::size_t>(start)] = 1;
  int head = 0;
  int tail = 0;
  queue_[0][static_cast<std::size_t>(tail++)] = static_cast<std::uint16_t>(start);
  while (head < tail) {
    const int cell = queue_[0][static_cast<std::size_t>(head++)];
    for (const int step : kNeighbours) {
      const int next = cell + step;
      if (owner_[static_cast<std::size_t>(next)] == 0) {
        owner_[static_cast<std::size_t>(next)] = 1;
        queue_[0][static_cast<std::size_t>(tail++)] = static_cast<std::uint16_t>(next);
      }
    }
  }
  return tail;
}

}  // namespace players_testing
