// The arena of a round: obstacles from the fixed random sequence, the frame
// fill, the corridor, the title and score line and the start prompt.
#include "game/arena.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/flow.hpp"
#include "game/step_loop.hpp"
#include "game_run.hpp"

namespace game_test {
namespace {

struct Box {
  long long x1, y1, x2, y2, colour;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "(" << box.x1 << "," << box.y1 << ")-(" << box.x2 << "," << box.y2 << ") colour "
             << box.colour;
}

std::vector<Box> filled_boxes(const CallRecorder& calls) {
  std::vector<Box> boxes;
  for (const services::TraceRecord& call : calls.records_of("fill_box")) {
    boxes.push_back({int_argument(call, "x1"), int_argument(call, "y1"), int_argument(call, "x2"),
                     int_argument(call, "y2"), int_argument(call, "colour")});
  }
  return boxes;
}

// Each unit is k / 2^24, as random_unit makes them. The edge cases are the
// units whose product or sum rounds up to a whole number in single
// precision, though its exact value lies just below: the float result counts.
TEST(ObstacleFromUnits, UsesSinglePrecisionProductsAndRoundsColourHalvesUp) {
  constexpr float kUnit = 1.0f / 16'777'216.0f;
  struct Case {
    const char* name;
    std::array<float, 5> units;
    game::Obstacle expected;
  };
  const Case cases[] = {
      {"smallest", {0, 0, 0, 0, 0}, {2, 14, 20, 20, 1}},
      {"largest",
       {16'777'215 * kUnit, 16'777'215 * kUnit, 16'777'215 * kUnit, 16'777'215 * kUnit,
        16'777'215 * kUnit},
       {301, 183, 39, 39, 3}},
      {"x: 300 r = 18.99999976 rounds to 19", {1'062'557 * kUnit, 0, 0, 0, 0}, {21, 14, 20, 20, 1}},
      {"y: 170 r = 86.99999988 rounds to 87", {0, 8'585'987 * kUnit, 0, 0, 0}, {2, 101, 20, 20, 1}},
      {"w: 20 r = 8.99999976 rounds to 9", {0, 0, 7'549'747 * kUnit, 0, 0}, {2, 14, 29, 20, 1}},
      {"h: 20 r = 12.9999995 rounds to 13", {0, 0, 0, 10'905'190 * kUnit, 0}, {2, 14, 20, 33, 1}},
      {"colour: r = 0.25 gives 1.5, half up", {0, 0, 0, 0, 0.25f}, {2, 14, 20, 20, 2}},
      {"colour: just below 0.25 stays 1", {0, 0, 0, 0, 4'194'303 * kUnit}, {2, 14, 20, 20, 1}},
      {"colour: 2r + 1 = 2.49999988 rounds to 2.5 first",
       {0, 0, 0, 0, 12'582'911 * kUnit},
       {2, 14, 20, 20, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const game::Obstacle actual = game::obstacle_from_units(c.units);
    EXPECT_EQ(actual.x, c.expected.x);
    EXPECT_EQ(actual.y, c.expected.y);
    EXPECT_EQ(actual.width, c.expected.width);
    EXPECT_EQ(actual.height, c.expected.height);
    EXPECT_EQ(actual.colour, c.expected.colour);
  }
}

// Three rounds, each abandoned with "R" at its first step (a new match each
// time), then the fourth arena drawn up to its prompt. The arenas depend on
// the rounds started since program start, not on the match.
class FirstArenas : public ::testing::Test {
 protected:
  void SetUp() override {
    run.host.when_waiting(key('N'));
    for (int round = 1; round <= 3; ++round) run.round_with_key_at_step(1, 'R');
    run.run_game();
    ASSERT_EQ(run.state.rounds_started, 4);
    boxes = filled_boxes(run.calls);
    ASSERT_EQ(boxes.size(), 20u);
  }
  GameRun run;
  std::vector<Box> boxes;
};

TEST_F(FirstArenas, RoundOneHasItsFixedObstacles) {
  const std::vector<Box> round_one(boxes.begin(), boxes.begin() + 5);
  const std::vector<Box> expected = {
      {52, 44, 82, 72, 1},    {94, 154, 130, 186, 2}, {9, 89, 36, 122, 2},
      {175, 87, 202, 124, 2}, {238, 51, 277, 87, 2},
  };
  EXPECT_EQ(round_one, expected);
}

TEST_F(FirstArenas, RoundTwoFourthObstacleReachesPastTheRightEdge) {
  const Box& fourth = boxes[5 + 3];
  EXPECT_EQ(fourth.x1, 300);
  EXPECT_EQ(fourth.x2 - fourth.x1, 26);
}

TEST_F(FirstArenas, RoundThreeFourthObstacleIsWhiteAndReachesTheBottom) {
  const Box& fourth = boxes[10 + 3];
  EXPECT_EQ(fourth.x1, 239);
  EXPECT_EQ(fourth.y1, 179);
  EXPECT_EQ(fourth.y2 - fourth.y1, 38);
  EXPECT_EQ(fourth.colour, 3);
}

TEST_F(FirstArenas, EveryRoundDrawsTwentyFiveRandomValues) {
  EXPECT_EQ(run.calls.count("random_unit"), 4u * 25u);
}

// The third arena's white obstacle runs down to y = 199: the band and the
// separator stay white, and the message rows are cleared after it was drawn.
TEST(ThirdArena, WhiteObstacleIsClearedBelowTheSeparator) {
  GameRun run;
  run.host.when_waiting(key('N'));
  for (int round = 1; round <= 2; ++round) run.round_with_key_at_step(1, 'R');
  run.run_game();
  ASSERT_EQ(run.state.rounds_started, 3);
  // x 237..242, y 183..191: the obstacle's left edge at x = 239.
  EXPECT_EQ(pixel_rows(run.pc.display(), 237, 183, 6, 9), (std::vector<std::string>{
                                                              "..3333",
                                                              "..3333",
                                                              "333333",
                                                              "333333",
                                                              "333333",
                                                              "333333",
                                                              "333333",
                                                              "333333",
                                                              "......",
                                                          }));
}

// In the 103rd arena two white obstacles close off a pocket of the frame
// below the bottom border, so it stays black. A cycle at speed 3 steps over
// the one-pixel border and separator lines there and is stopped only by the
// bottom of the screen. This needs every one of the 2,575 random values and
// every float product before it to come out exactly.
TEST(HundredThirdArena, FastCycleRunsThroughTheBlackPocketToTheScreenEdge) {
  GameRun run;
  game::start_up(run.pc, run.state);
  for (int round = 1; round <= 103; ++round) {
    run.host.when_waiting(key(' '));
    game::round_start(run.pc, run.state);
  }
  run.state.player1 = {64, 101, game::kDown, 3, 0};

  const game::StepOutcome outcome = game::step_loop(run.pc, run.state);

  EXPECT_EQ(outcome.kind, game::StepOutcome::Kind::Crash);
  EXPECT_EQ(outcome.crasher, 1);
  EXPECT_EQ(run.state.player1.x, 64);
  EXPECT_EQ(run.state.player1.y, 200);
  const std::vector<std::string> stamps = run.calls.lines_of("stamp_block");
  ASSERT_GE(stamps.size(), 2u);
  EXPECT_EQ(stamps[stamps.size() - 2], "stamp_block(63,196)");
}

// The first arena at its start prompt.
class FirstArenaPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    run.host.when_waiting(key('N'));
    run.run_game();
    ASSERT_EQ(run.state.flow, game::FlowState::RoundStart);
  }
  const services::Display& display() const { return run.pc.display(); }
  GameRun run;
};

TEST_F(FirstArenaPicture, FrameFillPaintsAroundTheBorderButNotBelowTheSeparator) {
  // x 0..3, y 8..14: painted band above the top border, the border, the field.
  EXPECT_EQ(pixel_rows(display(), 0, 8, 4, 7), (std::vector<std::string>{
                                                   "3333",
                                                   "3333",
                                                   "3333",
                                                   "3333",
                                                   "3333",
                                                   "33..",
                                                   "33..",
                                               }));
  // x 0..3, y 183..191: the bottom border, the band, the separator, the
  // message rows left black.
  EXPECT_EQ(pixel_rows(display(), 0, 183, 4, 9), (std::vector<std::string>{
                                                     "33..",
                                                     "33..",
                                                     "3333",
                                                     "3333",
                                                     "3333",
                                                     "3333",
                                                     "3333",
                                                     "3333",
                                                     "....",
                                                 }));
  // x 316..319, y 60..61: the right-hand frame columns.
  EXPECT_EQ(pixel_rows(display(), 316, 60, 4, 2), (std::vector<std::string>{"..33", "..33"}));
}

TEST_F(FirstArenaPicture, ObstacleCrossingTheBottomBorderTurnsWhiteInTheBand) {
  // x 128..133, y 183..188: the second obstacle's right edge at x = 130.
  EXPECT_EQ(pixel_rows(display(), 128, 183, 6, 6), (std::vector<std::string>{
                                                       "222...",
                                                       "222...",
                                                       "333333",
                                                       "333333",
                                                       "333333",
                                                       "333333",
                                                   }));
}

TEST_F(FirstArenaPicture, ObstacleCornersAreIncluded) {
  // x 50..53, y 43..45 and x 81..84, y 71..73: the first obstacle's corners.
  EXPECT_EQ(pixel_rows(display(), 50, 43, 4, 3),
            (std::vector<std::string>{"....", "..11", "..11"}));
  EXPECT_EQ(pixel_rows(display(), 81, 71, 4, 3),
            (std::vector<std::string>{"11..", "11..", "...."}));
}

TEST_F(FirstArenaPicture, CorridorCutsThroughTheObstacleAcrossRow100) {
  // x 6..11, y 96..104: the third obstacle starts at x = 9.
  EXPECT_EQ(pixel_rows(display(), 6, 96, 6, 9), (std::vector<std::string>{
                                                    "...222",
                                                    "...222",
                                                    "...222",
                                                    "......",
                                                    "......",
                                                    "......",
                                                    "...222",
                                                    "...222",
                                                    "...222",
                                                }));
  for (int x = 2; x <= 317; ++x) {
    for (int y = 99; y <= 101; ++y) ASSERT_EQ(display().pixel(x, y), 0) << x << "," << y;
  }
}

TEST_F(FirstArenaPicture, StartPromptStandsOnRow25) {
  const services::Display prompt = graphics_with_texts({{25, "        PRESS ANY KEY TO START"}});
  EXPECT_EQ(pixel_rows(display(), 0, 192, 320, 8), pixel_rows(prompt, 0, 192, 320, 8));
}

// round_start on its own, at 9 to 7.
TEST(RoundStart, ShowsBothScoresErasesThePromptAndPlacesTheCycles) {
  GameRun run;
  game::start_up(run.pc, run.state);
  run.state.scores = {9, 7};
  run.state.player1 = {1, 2, game::kUp, 3, 1};
  run.state.player2 = {3, 4, game::kDown, 1, 2};
  run.host.when_waiting(key('B'));
  game::round_start(run.pc, run.state);

  const services::Display score_line =
      graphics_with_texts({{1, "P1: 9     VOXA  ZEPRA  CYCLES     P2: 7 "}});
  EXPECT_EQ(pixel_rows(run.pc.display(), 0, 0, 320, 8), pixel_rows(score_line, 0, 0, 320, 8));
  for (int y = 191; y <= 199; ++y) {
    for (int x = 0; x <= 319; ++x) ASSERT_EQ(run.pc.display().pixel(x, y), 0) << x << "," << y;
  }

  // The start key has no other effect: "B" here only starts the round.
  EXPECT_EQ(run.state.start_key, "B");
  EXPECT_EQ(run.state.player1.x, 70);
  EXPECT_EQ(run.state.player1.y, 100);
  EXPECT_EQ(run.state.player1.direction, game::kRight);
  EXPECT_EQ(run.state.player1.speed, 2);
  EXPECT_EQ(run.state.player2.x, 230);
  EXPECT_EQ(run.state.player2.y, 100);
  EXPECT_EQ(run.state.player2.direction, game::kLeft);
  EXPECT_EQ(run.state.player2.speed, 2);
  EXPECT_EQ(run.state.rounds_started, 1);
}

}  // namespace
}  // namespace game_test
