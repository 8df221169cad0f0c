// The room a cycle can truly fill. A cycle never comes back the way it went,
// so of a room that branches it fills only one branch: where a cell's loss
// would split the room (an articulation point), the cycle that passes it
// takes one side and gives up the others. Counting every cell it reaches,
// as the territory measure does, takes a room of side pockets and dead-end
// lanes for far more than it is worth.
//
// On the coarse grid of territory.hpp, the room is cut into its chambers
// (the biconnected pieces, found with Tarjan's low links by a depth-first
// search that keeps its own stack, no recursion) and they hang in a tree
// from the head: a chamber is worth its cells and the best of the chambers
// hanging below any of its cells, and the head takes the best chamber it
// can enter. Each cell is visited once, so a count costs the size of the
// room.
//
// Plain arithmetic on a Board; no allocation after construction.
#pragma once

#include <array>
#include <cstdint>

#include "players/step_model.hpp"

namespace players {

// Both cycles in one room, the room split between them: each cell goes to
// the one that reaches it first, time counted against its speed, as the
// territory measure does. `frontier` counts where the two parts touch (a
// cell of one beside a cell of the other, or beside a cell both reach at
// once): when it is short, a lane or two will soon wall them apart, and
// each part is worth what its cycle can fill of it.
struct SplitRooms {
  int fillable[2] = {0, 0};  // by player index
  int owned[2] = {0, 0};
  int frontier = 0;
};

class RoomFill {
 public:
  // The room split between the two cycles, when `frontier` comes to at
  // most `short_frontier`; otherwise the split stops as soon as it is
  // longer, and only `frontier` (then short_frontier + 1) is known.
  SplitRooms split(const Board& board, const std::array<ModelCycle, 2>& cycles, int short_frontier);
  // The cells a cycle whose head is at pixel (x, y) can fill, its head's
  // own cell not counted (that cell is searched from even when its own
  // stamp covers it). With `only` given, the room is kept to the cells
  // whose byte there is `mark` (say, the cells the cycle reaches first).
  int fillable(const Board& board, int x, int y, const std::uint8_t* only = nullptr,
               std::uint8_t mark = 1);
  // The cells of the same room, every branch counted (for comparison).
  int reachable() const { return reached_; }

 private:
  // A cell is seen in this count when seen_[cell] == pass_; a new pass
  // forgets every earlier one without clearing the arrays.
  std::array<std::uint32_t, kGridCells> seen_{};
  std::array<std::uint16_t, kGridCells> order_{};  // depth-first order, from 1
  std::array<std::uint16_t, kGridCells> low_{};    // lowest order reached from below
  // Cells of the chamber through the cell's parent edge that lie at or
  // below the cell, and the best chamber hanging at or below them.
  std::array<std::uint16_t, kGridCells> cells_{};
  std::array<std::uint16_t, kGridCells> best_{};
  std::array<std::uint16_t, kGridCells> hanging_{};  // best chamber hanging from this cell
  // The search's path: a cell and the next of its four sides to try.
  struct Frame {
    std::int32_t cell;
    std::int32_t side;
  };
  std::array<Frame, kGridCells> stack_{};
  std::uint32_t pass_ = 0;
  // For a split: whose each cell is (0 nobody's yet, 1 or 2, kTie), when it
  // was claimed, and each cycle's queue of claimed cells, level after level.
  std::array<std::uint8_t, kGridCells> owner_{};
  std::array<std::uint16_t, kGridCells> claimed_at_{};
  std::array<std::array<std::uint16_t, kGridCells>, 2> queue_{};
  int reached_ = 0;
};

}  // namespace players
