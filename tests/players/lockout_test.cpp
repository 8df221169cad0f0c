// Room to run when locked out: the straight run of a course, the run a first
// key must leave once walled apart, and the planner keeping to it while its
// key can still get in.
#include "players/lockout.hpp"

#include <gtest/gtest.h>

#include "players/planner.hpp"

namespace {

using players::Board;
using players::ModelCycle;

// A free field x 2..317, y 13..184 inside a white frame.
Board framed() {
  Board board;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 2 && x <= 317 && y >= 13 && y <= 184;
      board.set(x, y, inside ? 0 : 3);
    }
  }
  return board;
}

struct RunCase {
  const char* name;
  ModelCycle cycle;
  int cap;
  int expected;
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

class StraightRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(StraightRunTest, CountsTheStepsBeforeTheProbeFindsSomething) {
  const RunCase& c = GetParam();
  EXPECT_EQ(players::straight_run(framed(), c.cycle, c.cap), c.expected);
}

// Heading right from x 100 the probe reads x + 1 after each move: the frame
// at x 318 is found when the centre reaches 317.
INSTANTIATE_TEST_SUITE_P(
    Courses, StraightRunTest,
    ::testing::Values(RunCase{"SpeedOne", {100, 100, game::kRight, 1}, 1000, 216},
                      RunCase{"SpeedThreeGoesAThirdAsLong", {100, 100, game::kRight, 3}, 1000, 72},
                      RunCase{"Up", {100, 20, game::kUp, 1}, 1000, 6},
                      RunCase{"Down", {100, 180, game::kDown, 2}, 1000, 1},
                      RunCase{"Left", {10, 100, game::kLeft, 2}, 1000, 3},
                      RunCase{"StopsAtTheCap", {100, 100, game::kRight, 1}, 40, 40},
                      RunCase{"AtTheWall", {317, 100, game::kRight, 1}, 1000, 0}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

struct KeepCase {
  const char* name;
  int my_cells, their_cells, their_speed;
  int expected;
};

void PrintTo(const KeepCase& c, std::ostream* out) {
  *out << c.name;
}

class RunToKeepTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(RunToKeepTest, AsksForEnoughToOutlastTheOpponentsLockout) {
  const KeepCase& c = GetParam();
  players::LockoutOutlook outlook;
  outlook.most_steps = 40;
  outlook.outlast_below = 30;
  outlook.outlast_ratio = 4;
  EXPECT_EQ(players::run_to_keep(outlook, c.my_cells, c.their_cells, c.their_speed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RunToKeepTest,
                         ::testing::Values(
                             // 6 cells at speed 2: 9 steps to live.
                             KeepCase{"OutlastsATinyRoom", 10, 6, 2, 10},
                             KeepCase{"OneCellAtSpeedThree", 10, 1, 3, 2},
                             KeepCase{"ALargerRoomIsNotOutlasted", 10, 100, 1, 0},
                             // 12 cells at speed 1 last 36 steps, past outlast_below, but ours is
                             // four times as large.
                             KeepCase{"OutlastsARoomFourTimesSmaller", 48, 12, 1, 37},
                             KeepCase{"NotQuiteFourTimes", 47, 12, 1, 0},
                             KeepCase{"NeverPastTheMost", 4000, 200, 2, 40}),
                         [](const ::testing::TestParamInfo<KeepCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(KeepCoursesThatRun, VetoesShortRunsOnlyWhenALongerOneIsThere) {
  const Board board = framed();
  // Heading right 30 pixels from the frame at speed 3: 9 steps straight
  // on, 27 turning down, 14 slowing down.
  const ModelCycle ahead{287, 100, game::kRight, 3};
  ModelCycle down = ahead;
  down.direction = game::kDown;
  ModelCycle slower = ahead;
  slower.speed = 2;
  const ModelCycle after[3] = {ahead, down, slower};
  bool allowed[3] = {true, true, true};
  players::keep_courses_that_run(board, after, 3, 12, allowed);
  EXPECT_FALSE(allowed[0]);
  EXPECT_TRUE(allowed[1]);
  EXPECT_TRUE(allowed[2]);
  // A key already ruled out stays out.
  bool no_turn[3] = {true, false, true};
  players::keep_courses_that_run(board, after, 3, 12, no_turn);
  EXPECT_FALSE(no_turn[0]);
  EXPECT_FALSE(no_turn[1]);
  EXPECT_TRUE(no_turn[2]);
  // Only allowed keys count as a way out: with the turn ruled out nothing
  // runs 20 steps, and nothing more is vetoed.
  bool short_of_it[3] = {true, false, true};
  players::keep_courses_that_run(board, after, 3, 20, short_of_it);
  EXPECT_TRUE(short_of_it[0]);
  EXPECT_FALSE(short_of_it[1]);
  EXPECT_TRUE(short_of_it[2]);
  bool all[3] = {true, true, true};
  players::keep_courses_that_run(board, after, 3, 100, all);
  EXPECT_TRUE(all[0] && all[1] && all[2]);
}

// Player 1 runs right at speed 3, 30 pixels from the frame, 88 above a
// wall; player 2 is in a room of its own below it. Keeping no run it keeps
// straight on (a key costs); keeping 20 steps it turns down now, the one
// course that lasts them.
TEST(PlannerLockout, LeavesARunThatOutlastsTheLockout) {
  players::Position position;
  position.board = framed();
  for (int y = 149; y <= 151; ++y) {
    for (int x = 2; x <= 317; ++x) position.board.set(x, y, 2);
  }
  position.cycles[0] = ModelCycle{287, 60, game::kRight, 3};
  position.cycles[1] = ModelCycle{160, 170, game::kLeft, 1};
  players::PlanSettings settings;
  settings.plies = 1;
  settings.steps_per_ply = 6;
  settings.turn_cost = 25;
  settings.speed_cost = 50;
  settings.territory = false;  // every course here has the same room
  players::Planner planner;
  const players::Position before = position;
  EXPECT_EQ(planner.choose(position, 1, settings), 0);
  // Any opponent counts as outlasted here: keep the most, 20 steps.
  settings.lockout.outlast_below = 100000;
  settings.lockout.most_steps = 20;
  const char key = planner.choose(position, 1, settings);
  EXPECT_EQ(key, 'Z');
  EXPECT_EQ(position.board, before.board);
  EXPECT_EQ(position.cycles, before.cycles);
}

}  // namespace
