// The room a cycle truly has, counted on the picture itself: the free
// pixels reachable from a point, four ways, up to a cap. The coarse grid of
// territory.hpp sees a gap between two trails or in a bend as open when its
// sampled pixel is, and so can take a pocket for a way out; the picture
// cannot. Counting stops at the cap, so asking whether a move leads into a
// pocket costs no more than the pocket, never the whole arena.
//
// Plain arithmetic on a Board; no allocation after construction.
#pragma once

#include <array>
#include <cstdint>

#include "players/step_model.hpp"

namespace players {

class PixelRoom {
 public:
  // Free pixels four-way connected to (x, y), counting (x, y) itself, and
  // at most `cap`; 0 when (x, y) is taken or off the screen.
  int count(const Board& board, int x, int y, int cap);

 private:
  // A pixel is seen in this count when seen_[pixel] == pass_; a new pass
  // forgets every earlier one without clearing the array.
  std::array<std::uint16_t, kScreenWidth * kScreenHeight> seen_{};
  std::array<std::int32_t, kScreenWidth * kScreenHeight> todo_{};
  std::uint16_t pass_ = 0;
};

}  // namespace players
