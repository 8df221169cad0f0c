// A bounded flood fill over the picture's pixels.
#include "players/pixel_room.hpp"

namespace players {

int PixelRoom::count(const Board& board, int x, int y, int cap) {
  if (!board.free(x, y) || cap <= 0) return 0;
  // After 65535 counts the pass number wraps to 0, the mark of a pixel never seen, so the old
  // marks are cleared and numbering restarts at 1.
  if (++pass_ == 0) {
    seen_.fill(0);
    pass_ = 1;
  }
  int head = 0;
  int tail = 0;
  const int start = y * kScreenWidth + x;
  seen_[static_cast<std::size_t>(start)] = pass_;
  todo_[static_cast<std::size_t>(tail++)] = start;
  while (head < tail && tail < cap) {
    const int here = todo_[static_cast<std::size_t>(head++)];
    const int hx = here % kScreenWidth;
    const int hy = here / kScreenWidth;
    // -1 stands for a neighbour off the screen; without the column checks, a step left from column
    // 0 would land at the end of the row above.
    const int next[4] = {hx > 0 ? here - 1 : -1, hx + 1 < kScreenWidth ? here + 1 : -1,
                         hy > 0 ? here - kScreenWidth : -1,
                         hy + 1 < kScreenHeight ? here + kScreenWidth : -1};
    for (const int pixel : next) {
      if (pixel < 0 || board.at_index(pixel) != 0) continue;
      std::uint16_t& seen = seen_[static_cast<std::size_t>(pixel)];
      if (seen == pass_) continue;
      seen = pass_;
      todo_[static_cast<std::size_t>(tail++)] = pixel;
      if (tail >= cap) break;
    }
  }
  return tail < cap ? tail : cap;
}

}  // namespace players
