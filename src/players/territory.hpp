// The long view of a position: the picture read on a coarse grid of 3x3
// pixel cells (a cell is open when its centre pixel is 0), and for each
// player which cells it can reach and which it reaches before the other.
// A trail band is 3 pixels wide, so it always covers the centre row (or
// column) of the cells it crosses: on this grid trails and obstacles are
// walls, while a line 1 pixel thick usually is not (a cycle at speed 2 or
// 3 can step over it, and the grid lets the look-ahead see the open ground
// behind it, such as a pocket of the frame the fill left black).
//
// Plain arithmetic on a Board; no allocation after construction.
#pragma once

#include <array>
#include <cstdint>

#include "players/step_model.hpp"

namespace players {

struct Territory {
  int owned[2] = {0, 0};  // cells each reaches strictly before the other
  // When separated, the cells each can reach at all (then the same as
  // owned); otherwise not known and left equal to owned.
  int reach[2] = {0, 0};
  bool separated = true;  // the two searches never met
  // Cells of each one's search with at most one open side (pockets).
  int dead_ends[2] = {0, 0};
};

class TerritoryMeter {
 public:
  // One breadth-first search from both heads at once, in order of arrival
  // time: a cell's distance counted against the cycle's speed, so a faster
  // cycle claims ground sooner. A cell both reach at the same time is
  // nobody's and leads nowhere further.
  Territory measure(const Board& board, const std::array<ModelCycle, 2>& cycles);
  // Cells reachable from one cycle's head.
  int reach_of(const Board& board, const ModelCycle& cycle);

 private:
  // Fills owner_ from the board's open cells: 0 open, 4 a wall.
  void start_owners(const Board& board);

  // 0 open and nobody's yet, 1 or 2 a player's, 3 a tie, 4 a wall.
  std::array<std::uint8_t, kGridCells> owner_{};
  std::array<std::uint16_t, kGridCells> claimed_at_{};  // arrival time of the claim
  std::array<std::uint16_t, kGridCells> queue_[2]{};
};

// How many open cells touch the cell of the cycle's head (for hugging walls
// when filling alone).
int open_neighbours(const Board& board, const ModelCycle& cycle);

// The stored cell a pixel lies in (the nearest one for a pixel off the screen).
inline int cell_of(int x, int y) {
  const int column = x < 0 ? 0 : (x >= kScreenWidth ? kGridColumns - 1 : x / kCellPixels);
  const int row = y < 0 ? 0 : (y >= kScreenHeight ? kGridRows - 1 : y / kCellPixels);
  return grid_cell(column, row);
}

}  // namespace players
