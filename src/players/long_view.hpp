// The long view of where a cycle can go: it cannot turn back, and a turn
// takes it a cell on before it changes course, so for the territory measure
// the open cells beside and behind each head are closed and a head reaches
// its ground only through the cell ahead. Without it, a head that faces a
// wall with open ground beside it looks as well off as one that faces the
// open ground, and a search that ends a line there is fooled.
#pragma once

#include <array>

#include "players/step_model.hpp"

namespace players {

// Closes those cells of `board` (their centre pixels) for as long as it
// lives, and opens them again when it goes: the board is then as it was.
class HeadsClosedAround {
 public:
  HeadsClosedAround(Board& board, const std::array<ModelCycle, 2>& cycles);
  ~HeadsClosedAround();
  HeadsClosedAround(const HeadsClosedAround&) = delete;
  HeadsClosedAround& operator=(const HeadsClosedAround&) = delete;

 private:
  struct Pixel {
    int x, y;
  };
  Board& board_;
  std::array<Pixel, 6> closed_{};  // three cells round each of the two heads
  int count_ = 0;
};

}  // namespace players
