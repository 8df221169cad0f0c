// Hand-made arenas where one move is right and the others lose: a dead-end
// lane the computer must not enter, and a box it can leave only by stepping
// over a line 2 pixels thick, which takes speed 3. Player 2 lives in a strip
// of its own at the bottom, steered by the baseline bot, out of the way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "players/pilot.hpp"
#include "players/step_model.hpp"

namespace {

using players::Level;
using players::ModelCycle;
using players::Position;

void fill(Position& position, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) position.board.set(x, y, colour);
  }
}

// An empty playing field x 2..317, y 13..184 inside a white frame, with a
// wall across it above the strip y 153..184 where player 2 runs.
Position framed_field() {
  Position position;
  fill(position, 0, 0, 319, 199, 3);
  fill(position, 2, 13, 317, 184, 0);
  fill(position, 2, 150, 317, 152, 2);
  position.cycles[1] = ModelCycle{300, 168, game::kLeft, 1};
  return position;
}

struct ForcedCase {
  const char* name;
  Level level;
  std::function<Position()> arena;
  int steps;
  // True while player 1 is where it must not be (the lane) or, at the end,
  // still is where it must leave (the box).
  std::function<bool(const ModelCycle&)> inside;
  bool must_leave;  // the box: it must be out by the end; the lane: never in
};

void PrintTo(const ForcedCase& c, std::ostream* out) {
  *out << c.name;
}

// A lane 2 pixels high (rows 99..100) opening just ahead of player 1 and
// closed at its far end: too narrow to turn round in (a U-turn needs its
// two runs 2 pixels apart, centre to centre, and both inside the lane).
Position dead_end_lane() {
  Position position = framed_field();
  fill(position, 104, 90, 220, 98, 2);
  fill(position, 104, 101, 220, 110, 2);
  fill(position, 221, 90, 230, 110, 2);
  position.cycles[0] = ModelCycle{100, 100, game::kRight, 2};
  return position;
}

// A small box around player 1, closed on its right by a line at x 61..62.
Position box_with_thin_right_wall() {
  Position position = framed_field();
  fill(position, 40, 88, 62, 93, 2);
  fill(position, 40, 107, 62, 112, 2);
  fill(position, 40, 88, 45, 112, 2);
  fill(position, 61, 94, 62, 106, 1);
  position.cycles[0] = ModelCycle{50, 100, game::kRight, 2};
  return position;
}

// The same with the thin line on top, at y 85..86.
Position box_with_thin_top_wall() {
  Position position = framed_field();
  fill(position, 40, 82, 45, 112, 2);
  fill(position, 57, 82, 62, 112, 2);
  fill(position, 40, 107, 62, 112, 2);
  fill(position, 46, 85, 56, 86, 1);
  position.cycles[0] = ModelCycle{51, 100, game::kUp, 2};
  return position;
}

// A pocket just ahead of player 1, walled by lines 2 pixels thick that the
// coarse grid does not see (none of them covers a cell's centre row or
// column), with a mouth of 3 pixels that player 1's next stamp closes
// behind it: to the long view the ground ahead is open, yet the pocket
// holds some 600 pixels against the thousands above and below.
Position pocket_behind_thin_walls() {
  Position position = framed_field();
  fill(position, 50, 89, 84, 90, 2);
  fill(position, 50, 110, 84, 111, 2);
  fill(position, 83, 89, 84, 111, 2);
  fill(position, 50, 89, 51, 98, 2);
  fill(position, 50, 102, 51, 111, 2);
  position.cycles[0] = ModelCycle{48, 100, game::kRight, 1};
  return position;
}

class ForcedMoveTest : public ::testing::TestWithParam<ForcedCase> {};

TEST_P(ForcedMoveTest, TakesTheOnlyWayThatLives) {
  const ForcedCase& c = GetParam();
  Position position = c.arena();
  std::unique_ptr<players::Pilot> computer = players::make_computer(c.level);
  std::unique_ptr<players::Pilot> baseline = players::make_baseline_bot();
  bool was_inside = false;
  for (int step = 1; step <= c.steps; ++step) {
    // One key a step: player 1's, or else player 2's.
    char key = computer->choose(position, 1, step);
    if (key == 0) key = baseline->choose(position, 2, step);
    const players::StepResult result = position.step(key);
    ASSERT_FALSE(result.player1_hit) << "player 1 crashed at step " << step << " at ("
                                     << position.cycles[0].x << "," << position.cycles[0].y << ")";
    if (!c.must_leave && c.inside(position.cycles[0])) was_inside = true;
    if (result.player2_hit) break;
  }
  if (c.must_leave) {
    EXPECT_FALSE(c.inside(position.cycles[0]))
        << "still in the box at (" << position.cycles[0].x << "," << position.cycles[0].y << ")";
  } else {
    EXPECT_FALSE(was_inside) << "entered the dead end";
  }
}

// The planner walks the picture while it looks (its moves, and each first
// move again to count the room it leaves): every step of these arenas, it
// must leave the position exactly as it found it.
TEST_P(ForcedMoveTest, LeavesThePositionAsItFoundIt) {
  const ForcedCase& c = GetParam();
  Position position = c.arena();
  std::unique_ptr<players::Pilot> computer = players::make_computer(c.level);
  for (int step = 1; step <= c.steps; ++step) {
    const Position before = position;
    const char key = computer->choose(position, 1, step);
    ASSERT_TRUE(position.board == before.board) << "picture changed at step " << step;
    ASSERT_TRUE(position.cycles == before.cycles) << "cycles changed at step " << step;
    if (position.step(key).crashed()) break;
  }
}

const auto in_lane = [](const ModelCycle& c) { return c.x >= 104 && c.y >= 99 && c.y <= 100; };
const auto in_right_box = [](const ModelCycle& c) {
  return c.x >= 46 && c.x <= 62 && c.y >= 94 && c.y <= 106;
};
const auto in_pocket = [](const ModelCycle& c) {
  return c.x >= 52 && c.x <= 82 && c.y >= 91 && c.y <= 109;
};
const auto in_top_box = [](const ModelCycle& c) {
  return c.x >= 46 && c.x <= 56 && c.y >= 85 && c.y <= 106;
};

INSTANTIATE_TEST_SUITE_P(
    Arenas, ForcedMoveTest,
    ::testing::Values(
        ForcedCase{"DeadEndNormal", Level::Normal, dead_end_lane, 150, in_lane, false},
        ForcedCase{"DeadEndHard", Level::Hard, dead_end_lane, 150, in_lane, false},
        ForcedCase{"ThinRightWallHard", Level::Hard, box_with_thin_right_wall, 40, in_right_box,
                   true},
        ForcedCase{"ThinTopWallHard", Level::Hard, box_with_thin_top_wall, 40, in_top_box, true},
        ForcedCase{"PocketHard", Level::Hard, pocket_behind_thin_walls, 60, in_pocket, false}),
    [](const ::testing::TestParamInfo<ForcedCase>& info) { return std::string(info.param.name); });

}  // namespace
