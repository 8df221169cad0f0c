// The space-filler: each step it takes the key, or none, whose move
// survives and leaves it the most free pixels it can reach, with a short
// straight-line look-ahead to break ties. It never looks at the opponent:
// it plays as if alone in the arena, which is how a plain bot plays.
#include <array>
#include <vector>

#include "bot_io.hpp"

namespace {

using refbot::Cycle;
using refbot::Picture;

// Steps straight on that a choice is tried for after its first.
constexpr int kLookAhead = 3;

// Free pixels reachable from (x, y), four ways.
int room_from(const Picture& picture, int x, int y, std::vector<int>& todo,
              std::vector<std::uint8_t>& seen) {
  if (!picture.free(x, y)) return 0;
  seen.assign(refbot::kWidth * refbot::kHeight, 0);
  todo.clear();
  todo.push_back(Picture::index(x, y));
  seen[static_cast<std::size_t>(todo.back())] = 1;
  int count = 0;
  while (!todo.empty()) {
    const int here = todo.back();
    todo.pop_back();
    ++count;
    const int hx = here % refbot::kWidth;
    const int hy = here / refbot::kWidth;
    const int next[4][2] = {{hx - 1, hy}, {hx + 1, hy}, {hx, hy - 1}, {hx, hy + 1}};
    for (const auto& [nx, ny] : next) {
      if (!picture.free(nx, ny)) continue;
      const int index = Picture::index(nx, ny);
      if (seen[static_cast<std::size_t>(index)]) continue;
      seen[static_cast<std::size_t>(index)] = 1;
      todo.push_back(index);
    }
  }
  return count;
}

class SpaceFiller final : public refbot::Brain {
 public:
  char decide(const Picture& picture, const Cycle& you, const Cycle&, int player) override {
    const std::array<int, 3> choices = {you.direction, refbot::left_of(you.direction),
                                        refbot::right_of(you.direction)};
    int best = you.direction;
    long long best_score = -1;
    for (const int direction : choices) {
      Picture after = picture;
      Cycle cycle = you;
      cycle.direction = direction;
      if (!refbot::move(after, cycle)) continue;
      after.stamp(cycle.x, cycle.y);
      const int room = room_from(after, cycle.x + 2 * refbot::dx_of(direction),
                                 cycle.y + 2 * refbot::dy_of(direction), todo_, seen_);
      int run = 0;
      for (Cycle ahead = cycle; run < kLookAhead && refbot::move(after, ahead); ++run) {
        after.stamp(ahead.x, ahead.y);
      }
      // Keeping on wins a tie: the first choice tried.
      const long long score = static_cast<long long>(room) * 8 + run;
      if (score > best_score) {
        best_score = score;
        best = direction;
      }
    }
    return best == you.direction ? 0 : refbot::direction_key(player, best);
  }

 private:
  std::vector<int> todo_;
  std::vector<std::uint8_t> seen_;
};

}  // namespace

int main() {
  SpaceFiller brain;
  return refbot::run_bot(brain);
}
