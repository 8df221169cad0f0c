// Straight runs, and which first keys leave one long enough.
#include "players/lockout.hpp"

#include <algorithm>

namespace players {

int straight_run(const Board& board, ModelCycle cycle, int cap) {
  int dx = 0;
  int dy = 0;
  switch (cycle.direction) {
    case game::kUp:
      dy = -1;
      break;
    case game::kDown:
      dy = 1;
      break;
    case game::kLeft:
      dx = -1;
      break;
    default:
      dx = 1;
      break;
  }
  for (int steps = 0; steps < cap; ++steps) {
    // As a step does: move by the speed, then probe one pixel beyond.
    cycle.x += dx * cycle.speed;
    cycle.y += dy * cycle.speed;
    if (!board.free(cycle.x + dx, cycle.y + dy)) return steps;
  }
  return cap;
}

int run_to_keep(const LockoutOutlook& outlook, int my_cells, int their_cells, int their_speed) {
  if (their_speed <= 0) return 0;
  // A lane through a cell of 3x3 pixels is 3 pixels long.
  const int their_life = (3 * their_cells + their_speed - 1) / their_speed;
  const bool outlasted =
      their_life < outlook.outlast_below ||
      (outlook.outlast_ratio > 0 && my_cells >= outlook.outlast_ratio * their_cells);
  return outlasted ? std::min(their_life + 1, outlook.most_steps) : 0;
}

void keep_courses_that_run(const Board& board, const ModelCycle* after, int count, int steps,
                           bool* allowed) {
  constexpr int kMost = 8;
  bool runs[kMost] = {};
  bool any = false;
  count = std::min(count, kMost);
  for (int i = 0; i < count; ++i) {
    runs[i] = allowed[i] && straight_run(board, after[i], steps) >= steps;
    any = any || runs[i];
  }
  if (!any) return;
  for (int i = 0; i < count; ++i) allowed[i] = runs[i];
}

}  // namespace players
