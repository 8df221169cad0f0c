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

#include "players/grid_rows.hpp"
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

// Both searches work on whole rows of the grid at a time (grid_rows.hpp).
class TerritoryMeter {
 public:
  // One breadth-first search from both heads at once, in order of arrival
  // time: a cell's distance counted against the cycle's speed, so a faster
  // cycle claims ground sooner. A cell both reach at the same time is
  // nobody's and leads nowhere further. When the heads lie in two pieces
  // of open ground that do not touch, each search would claim all of its
  // own piece, so the pieces are filled without going level by level.
  Territory measure(const Board& board, const std::array<ModelCycle, 2>& cycles);
  // Cells reachable from one cycle's head.
  int reach_of(const Board& board, const ModelCycle& cycle);

 private:
  static constexpr int kRows = kGridRows + 2;  // with a closed row above and below
  // Rows of bits, grid row r at index r + 1 (grid_rows.hpp).
  using Rows = std::array<RowBits, kRows>;

  // Spreads `reached`, whose cells lie in rows top..bottom, over `ground`
  // until it holds every cell connected to them, widening top..bottom to
  // its rows; stops early, returning true, once it holds the cell `stop` of
  // row `stop_row`.
  bool flood(const Rows& ground, Rows& reached, int& top, int& bottom, int stop_row, RowBits stop);
  // A mask of the grid as two planes of 64-bit words, one for columns
  // 0..63 and one for 64..106, row r at index r + 1, so that the words of
  // neighbouring rows lie side by side and a level of a search handles four
  // rows at once. Room for a group of four that starts on the last row.
  static constexpr int kSlots = kRows + 5;
  struct Plane {
    alignas(32) std::array<std::uint64_t, kSlots> lo{};
    alignas(32) std::array<std::uint64_t, kSlots> hi{};
  };
  // One level of player p's search: the open cells beside its front are
  // claimed and become its front. `ties` when player 1 has just claimed its
  // front at the same time: the cells player 2 reaches among them are
  // nobody's.
  void advance(int p, bool ties);
  // Counts the cells of `owned` in rows top..bottom, and the pockets among
  // them, and clears them.
  void count_and_clear(Rows& owned, int top, int bottom, int& cells, int& pockets);
  void count_and_clear(Plane& owned, int top, int bottom, int& cells, int& pockets);

  Rows ground_{};      // where a search may go: the open cells and both heads' cells
  Rows pieces_[2]{};   // what each head's ground holds; empty between measures
  Plane unclaimed_{};  // open and nobody's yet
  Plane owned_[2]{};   // empty between measures
  // Two planes for each player's front: the cells it claimed last, in
  // fronts_[p][current_[p]], and the level being made; the other is empty
  // between levels.
  Plane fronts_[2][2]{};
  int current_[2] = {0, 0};
  // The rows where each front may have cells (empty when top > bottom).
  int top_[2] = {0, 0};
  int bottom_[2] = {0, 0};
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
