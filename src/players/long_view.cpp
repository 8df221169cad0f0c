// Closing the cells round the heads for the territory measure.
#include "players/long_view.hpp"

#include <algorithm>

namespace players {

namespace {

// The cell beside the head's cell toward a direction, as grid column and row.
void step_cell(int direction, int& column, int& row) {
  if (direction == game::kRight) ++column;
  if (direction == game::kLeft) --column;
  if (direction == game::kDown) ++row;
  if (direction == game::kUp) --row;
}

}  // namespace

// With cells of 3 pixels, a head at (70, 100) going right is in column 23, row 33; the centres
// closed are (70, 97), (70, 103) and (67, 100).
HeadsClosedAround::HeadsClosedAround(Board& board, const std::array<ModelCycle, 2>& cycles)
    : board_(board) {
  constexpr int kDirections[4] = {game::kUp, game::kRight, game::kDown, game::kLeft};
  for (const ModelCycle& cycle : cycles) {
    const int column = std::clamp(cycle.x, 0, kScreenWidth - 1) / kCellPixels;
    const int row = std::clamp(cycle.y, 0, kScreenHeight - 1) / kCellPixels;
    for (const int direction : kDirections) {
      if (direction == cycle.direction) continue;
      int c = column;
      int r = row;
      step_cell(direction, c, r);
      if (c < 0 || c >= kGridColumns || r < 0 || r >= kGridRows) continue;
      const int x = c * kCellPixels + 1;
      const int y = r * kCellPixels + 1;
      // Only free pixels are closed and noted, so a trail is never opened afterwards, and a cell
      // beside both heads is noted once.
      if (!board_.free(x, y)) continue;
      board_.set(x, y, 1);
      closed_[static_cast<std::size_t>(count_++)] = {x, y};
    }
  }
}

// Writing 0 restores each pixel because it was free when noted. The board must outlive this
// object.
HeadsClosedAround::~HeadsClosedAround() {
  for (int i = count_ - 1; i >= 0; --i) {
    const Pixel& pixel = closed_[static_cast<std::size_t>(i)];
    board_.set(pixel.x, pixel.y, 0);
  }
}

}  // namespace players
