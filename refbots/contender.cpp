// The contender: the strongest reference opponent we have. Each step it
// searches both cycles' moves (alpha-beta, the opponent answering each of
// its moves), a joint move lasting a few steps, and scores where a line
// leads by territory: the cells of a coarse grid each cycle reaches before
// the other. Once the two are walled apart the opponent no longer matters:
// it searches its own moves deeper and scores the room it can still fill,
// counting only the best branch beyond each articulation point (a cell
// whose loss splits its room), since a cycle that goes down one branch
// never comes back for the other.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "bot_io.hpp"

namespace {

using refbot::Cycle;
using refbot::Picture;

// The coarse grid: a cell for every third pixel each way. A trail is three
// pixels wide, so every trail is a wall on it.
constexpr int kSpacing = 3;
constexpr int kColumns = (refbot::kWidth + kSpacing - 1) / kSpacing;
constexpr int kRows = (refbot::kHeight + kSpacing - 1) / kSpacing;
constexpr int kCells = kColumns * kRows;

constexpr int kStepsPerMove = 5;  // steps one joint move lasts
constexpr int kDepthAgainst = 2;  // joint moves looked ahead while the two can meet
constexpr int kDepthAlone = 4;    // own moves looked ahead once walled apart
constexpr double kWin = 1e7;

struct Board {
  Picture picture;
  std::array<Cycle, 2> cycles;  // [0] me, [1] the opponent
};

// Plays one step with both cycles keeping the directions they were given.
// Returns 0 if both survive, else a bit for each that hit (1 me, 2 them).
int step(Board& board) {
  Cycle moved[2] = {board.cycles[0], board.cycles[1]};
  const bool alive0 = refbot::move(board.picture, moved[0]);
  const bool alive1 = refbot::move(board.picture, moved[1]);
  board.cycles = {moved[0], moved[1]};
  const int hits = (alive0 ? 0 : 1) | (alive1 ? 0 : 2);
  if (hits != 0) return hits;
  board.picture.stamp(moved[0].x, moved[0].y);
  board.picture.stamp(moved[1].x, moved[1].y);
  return 0;
}

class Grid {
 public:
  void read(const Picture& picture) {
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        open_[static_cast<std::size_t>(row * kColumns + column)] =
            picture.free(column * kSpacing, row * kSpacing) ? 1 : 0;
      }
    }
  }
  static int cell_near(int x, int y) {
    const int column = std::clamp((x + 1) / kSpacing, 0, kColumns - 1);
    const int row = std::clamp((y + 1) / kSpacing, 0, kRows - 1);
    return row * kColumns + column;
  }
  bool open(int cell) const { return open_[static_cast<std::size_t>(cell)] != 0; }
  // The open cells next to `cell` (4 at most); returns how many.
  int neighbours(int cell, int* out) const {
    const int column = cell % kColumns;
    int count = 0;
    if (column > 0 && open(cell - 1)) out[count++] = cell - 1;
    if (column < kColumns - 1 && open(cell + 1)) out[count++] = cell + 1;
    if (cell >= kColumns && open(cell - kColumns)) out[count++] = cell - kColumns;
    if (cell + kColumns < kCells && open(cell + kColumns)) out[count++] = cell + kColumns;
    return count;
  }

 private:
  std::array<std::uint8_t, kCells> open_{};
};

// One cell of the depth-first search that finds articulation points.
struct Frame {
  int cell;
  int parent;
  int next_index;
  int count;
  int neighbours[4];
};

class Meter {
 public:
  // Distances in cells from `start` (the head's cell, taken as open).
  void distances(const Grid& grid, int start, std::array<int, kCells>& out) {
    out.fill(-1);
    queue_.clear();
    out[static_cast<std::size_t>(start)] = 0;
    queue_.push_back(start);
    for (std::size_t i = 0; i < queue_.size(); ++i) {
      const int cell = queue_[i];
      int next[4];
      const int count = grid.neighbours(cell, next);
      for (int k = 0; k < count; ++k) {
        if (out[static_cast<std::size_t>(next[k])] >= 0) continue;
        out[static_cast<std::size_t>(next[k])] = out[static_cast<std::size_t>(cell)] + 1;
        queue_.push_back(next[k]);
      }
    }
  }

  // The cells a cycle can fill from `start`: at each articulation point only
  // the largest branch beyond it counts.
  int fillable(const Grid& grid, int start) {
    depth_.fill(-1);
    stack_.clear();
    push(grid, start, -1, 0);
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      const std::size_t here = static_cast<std::size_t>(frame.cell);
      if (frame.next_index < frame.count) {
        const int child = frame.neighbours[frame.next_index++];
        if (child == frame.parent) continue;
        if (depth_[static_cast<std::size_t>(child)] >= 0) {
          low_[here] = std::min(low_[here], depth_[static_cast<std::size_t>(child)]);
          continue;
        }
        push(grid, child, frame.cell, depth_[here] + 1);  // may move `frame`
        continue;
      }
      // Done with this cell: its parent gets what it offers.
      const std::size_t done = here;
      stack_.pop_back();
      if (stack_.empty()) break;
      const std::size_t parent = static_cast<std::size_t>(stack_.back().cell);
      low_[parent] = std::min(low_[parent], low_[done]);
      if (low_[done] >= depth_[parent]) {
        // Only through the parent: a branch of its own, and of the
        // branches there only the best is filled.
        best_branch_[parent] = std::max(best_branch_[parent], kept_[done] + best_branch_[done]);
      } else {
        kept_[parent] += kept_[done];
        best_branch_[parent] = std::max(best_branch_[parent], best_branch_[done]);
      }
    }
    return kept_[static_cast<std::size_t>(start)] + best_branch_[static_cast<std::size_t>(start)];
  }

 private:
  void push(const Grid& grid, int cell, int parent, int depth) {
    const std::size_t c = static_cast<std::size_t>(cell);
    depth_[c] = depth;
    low_[c] = depth;
    kept_[c] = 1;
    best_branch_[c] = 0;
    Frame frame{cell, parent, 0, 0, {}};
    frame.count = grid.neighbours(cell, frame.neighbours);
    stack_.push_back(frame);
  }

  std::vector<int> queue_;
  std::vector<Frame> stack_;
  std::array<int, kCells> depth_{};
  std::array<int, kCells> low_{};
  std::array<int, kCells> kept_{};         // cells that go with this one
  std::array<int, kCells> best_branch_{};  // the best branch cut off below it
};

class Contender final : public refbot::Brain {
 public:
  char decide(const Picture& picture, const Cycle& you, const Cycle& opponent,
              int player) override {
    Board board{picture, {you, opponent}};
    grid_.read(picture);
    separated_ = walled_apart(board);
    const int turns[3] = {you.direction, refbot::left_of(you.direction),
                          refbot::right_of(you.direction)};
    int best = you.direction;
    double best_value = -2 * kWin;
    for (const int direction : turns) {
      Board after = board;
      after.cycles[0].direction = direction;
      const double value = separated_ ? alone(after, kDepthAlone, 0)
                                      : against(after, kDepthAgainst, best_value, 2 * kWin, 0);
      // Keeping on wins a tie: it is tried first.
      if (value > best_value) {
        best_value = value;
        best = direction;
      }
    }
    return best == you.direction ? 0 : refbot::direction_key(player, best);
  }

 private:
  bool walled_apart(const Board& board) {
    meter_.distances(grid_, head_cell(board.cycles[0]), mine_);
    meter_.distances(grid_, head_cell(board.cycles[1]), theirs_);
    for (std::size_t cell = 0; cell < kCells; ++cell) {
      if (mine_[cell] > 0 && theirs_[cell] > 0) return false;
    }
    return true;
  }
  static int head_cell(const Cycle& cycle) { return Grid::cell_near(cycle.x, cycle.y); }

  // My move is set in board.cycles[0]; the opponent answers each of mine.
  double against(const Board& board, int depth, double alpha, double beta, int elapsed) {
    const int turns[3] = {board.cycles[1].direction, refbot::left_of(board.cycles[1].direction),
                          refbot::right_of(board.cycles[1].direction)};
    double worst = 2 * kWin;
    for (const int direction : turns) {
      Board after = board;
      after.cycles[1].direction = direction;
      double value = 0;
      int steps = 0;
      int hits = 0;
      while (steps < kStepsPerMove && hits == 0) {
        hits = step(after);
        ++steps;
      }
      if (hits == 3) {
        value = -kWin / 2;
      } else if (hits == 1) {
        value = -kWin + elapsed + steps;
      } else if (hits == 2) {
        value = kWin - elapsed - steps;
      } else if (depth <= 1) {
        value = territory(after);
      } else {
        value = -2 * kWin;
        const int mine[3] = {after.cycles[0].direction, refbot::left_of(after.cycles[0].direction),
                             refbot::right_of(after.cycles[0].direction)};
        for (const int mine_next : mine) {
          Board deeper = after;
          deeper.cycles[0].direction = mine_next;
          value = std::max(value, against(deeper, depth - 1, std::max(alpha, value),
                                          std::min(beta, worst), elapsed + steps));
          if (value >= std::min(beta, worst)) break;
        }
      }
      worst = std::min(worst, value);
      if (worst <= alpha) break;
    }
    return worst;
  }

  // Walled apart: my moves alone, the opponent's cycle left where it is.
  double alone(const Board& board, int depth, int elapsed) {
    Board after = board;
    for (int s = 0; s < kStepsPerMove; ++s) {
      Cycle moved = after.cycles[0];
      if (!refbot::move(after.picture, moved)) return -kWin + elapsed + s;
      after.cycles[0] = moved;
      after.picture.stamp(moved.x, moved.y);
    }
    if (depth <= 1) {
      Grid grid;
      grid.read(after.picture);
      const Cycle& me = after.cycles[0];
      int next[4];
      // Fill along walls: fewer open cells beside the head is better.
      return meter_.fillable(grid, head_cell(me)) * 4.0 - grid.neighbours(head_cell(me), next);
    }
    double best = -2 * kWin;
    const int turns[3] = {after.cycles[0].direction, refbot::left_of(after.cycles[0].direction),
                          refbot::right_of(after.cycles[0].direction)};
    for (const int direction : turns) {
      Board deeper = after;
      deeper.cycles[0].direction = direction;
      best = std::max(best, alone(deeper, depth - 1, elapsed + kStepsPerMove));
    }
    return best;
  }

  // Cells I reach first less the cells they reach first, time counted
  // against each cycle's speed; once walled apart, the room each can fill.
  double territory(const Board& board) {
    Grid grid;
    grid.read(board.picture);
    meter_.distances(grid, head_cell(board.cycles[0]), mine_);
    meter_.distances(grid, head_cell(board.cycles[1]), theirs_);
    const int my_speed = board.cycles[0].speed;
    const int their_speed = board.cycles[1].speed;
    int score = 0;
    bool met = false;
    for (std::size_t cell = 0; cell < kCells; ++cell) {
      const int a = mine_[cell];
      const int b = theirs_[cell];
      if (a > 0 && b > 0) met = true;
      if (a < 0 && b < 0) continue;
      if (b < 0 || (a >= 0 && a * their_speed < b * my_speed)) {
        ++score;
      } else if (a < 0 || b * my_speed < a * their_speed) {
        --score;
      }
    }
    if (met) return score;
    return 4.0 * (meter_.fillable(grid, head_cell(board.cycles[0])) -
                  meter_.fillable(grid, head_cell(board.cycles[1])));
  }

  Grid grid_;
  Meter meter_;
  bool separated_ = false;
  std::array<int, kCells> mine_{};
  std::array<int, kCells> theirs_{};
};

}  // namespace

int main() {
  Contender brain;
  return refbot::run_bot(brain);
}
