// The steps of play on an empty graphics screen, where every crash follows
// from the cycles' own paths: steering, reversal, speed, the keys that do
// nothing, and "R" and "B".
#include "game/step_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/flow.hpp"
#include "game_run.hpp"

namespace game_test {
namespace {

using Kind = game::StepOutcome::Kind;

// Drives the real step loop with keys tied to step numbers and checks the final state and the
// recorded calls. Track prepares the screen and turns step numbers into poll gaps for the scripted
// host, which works because a step makes one poll. The expected figures are plain arithmetic: a
// cycle's centre moves by its speed, the probe reads the pixel one beyond the new centre, and if
// neither probe hits, a 3 by 3 block is stamped around each centre. A probe off the screen counts
// as a hit.
struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << "," << p.y << ")";
}

// A key read by the poll of the given step (steps count from 1).
struct StepKey {
  int step;
  services::Keystroke keystroke;
};

// The trail stamp built, the screen cleared, both cycles at their starts.
struct Track {
  Track() {
    game::start_up(run.pc, run.state);
    // The cycles face each other on row 100, 160 pixels apart. At speed 2 each, the gap closes by
    // 4 pixels a step, hence the meeting on step 40.
    run.state.player1 = {70, 100, game::kRight, 2, 0};
    run.state.player2 = {230, 100, game::kLeft, 2, 0};
  }

  game::StepOutcome play(const std::vector<StepKey>& keys) {
    int previous_step = 0;
    for (const StepKey& k : keys) {
      // The gap runs from the step that reads the previous key: steps 5 and 9 become gaps of 5 and
      // 4. Keys must be listed in rising step order, as a negative gap would wrap in the unsigned
      // cast. Two keys for one step give a gap of 0, so the second acts one step later.
      run.host.after_polls(static_cast<std::uint64_t>(k.step - previous_step), k.keystroke);
      previous_step = k.step;
    }
    return game::step_loop(run.pc, run.state);
  }

  Point player1() const { return {run.state.player1.x, run.state.player1.y}; }
  Point player2() const { return {run.state.player2.x, run.state.player2.y}; }

  GameRun run;
};

struct CrashCase {
  const char* name;
  std::vector<StepKey> keys;
  int crasher;
  // Includes the crashing step itself, which moves the centres and reads both probes but stamps no
  // block.
  long long crash_step;
  Point player1;
  Point player2;
};

// After step 39 the centres stand at 148 and 152, with blocks over columns 147 to 149 and 151 to
// 153. Step 40 moves both to 150 and probes 151 and 149, so both hit.
TEST(StepLoop, NoKeyBothMeetAt150OnStep40AndPlayer1Counts) {
  Track track;
  const game::StepOutcome outcome = track.play({});
  EXPECT_EQ(outcome.kind, Kind::Crash);
  EXPECT_EQ(outcome.crasher, 1);
  EXPECT_EQ(track.run.state.crasher, 1);
  EXPECT_EQ(track.run.state.steps_played, 40);
  EXPECT_EQ(track.player1(), (Point{150, 100}));
  EXPECT_EQ(track.player2(), (Point{150, 100}));
  // Both probes hit the other's last block; player 2's is simply not counted.
  EXPECT_EQ(track.run.state.player1.probe_colour, 1);
  EXPECT_EQ(track.run.state.player2.probe_colour, 1);
  // The crash step stamps nothing.
  EXPECT_EQ(track.run.calls.count("stamp_block"), 2u * 39u);
  // Column 150 is the one-pixel gap left between the two last blocks.
  EXPECT_EQ(track.run.pc.display().pixel(150, 100), 0);
}

TEST(StepLoop, FirstStepStampsJustAheadOfTheStartPositions) {
  Track track;
  track.play({});
  const std::vector<std::string> stamps = track.run.calls.lines_of("stamp_block");
  ASSERT_GE(stamps.size(), 2u);
  EXPECT_EQ(stamps[0], "stamp_block(71,99)");
  EXPECT_EQ(stamps[1], "stamp_block(227,99)");
  // Each step: one poll, the pause, then both probes in order.
  const std::vector<std::string>& lines = track.run.calls.lines();
  const std::size_t poll = track.run.calls.find(R"(poll_key()->"")");
  ASSERT_LT(poll + 5, lines.size());
  EXPECT_EQ(lines[poll + 1], "idle_pause(50)");
  EXPECT_EQ(lines[poll + 2], "read_pixel(73,100)->0");
  EXPECT_EQ(lines[poll + 3], "read_pixel(227,100)->0");
  EXPECT_EQ(lines[poll + 4], "stamp_block(71,99)");
  EXPECT_EQ(lines[poll + 5], "stamp_block(227,99)");
}

// The reversal cases turn on the first block, columns 71 to 73. With A in step 2 the centre goes
// from 72 back to 70 and probes 69, beyond the block. With A in step 3 it goes from 74 to 72 and
// probes 71, inside it.
TEST(StepLoop, SteeringAndReversalDecideWhereAndWhenTheCrashComes) {
  const std::vector<CrashCase> cases = {
      {"W: player 1 up to the top edge", {{1, key('W')}}, 1, 50, {70, 0}, {130, 100}},
      {"Z: player 1 down past the bottom", {{1, key('Z')}}, 1, 50, {70, 200}, {130, 100}},
      {"8: player 2 up to the top edge", {{1, key('8')}}, 2, 50, {170, 100}, {230, 0}},
      {"2: player 2 down past the bottom", {{1, key('2')}}, 2, 50, {170, 100}, {230, 200}},
      {"D and 4 keep the current direction",
       {{5, key('D')}, {9, key('4')}},
       1,
       40,
       {150, 100},
       {150, 100}},
      {"A in step 1 reverses and passes", {{1, key('A')}}, 1, 35, {0, 100}, {160, 100}},
      {"A in step 2 reverses and passes", {{2, key('A')}}, 1, 37, {0, 100}, {156, 100}},
      {"A in step 3 runs into the own trail", {{3, key('A')}}, 1, 3, {72, 100}, {224, 100}},
      {"6 in step 1 reverses and passes", {{1, key('6')}}, 2, 45, {160, 100}, {320, 100}},
      {"6 in step 3 runs into the own trail", {{3, key('6')}}, 2, 3, {76, 100}, {228, 100}},
      // Two keys typed together act in successive steps. Player 1 then runs
      // 2 pixels beside player 2's line: the bands share a row, no crash.
      {"W and D in one poll's time", {{1, key('W')}, {1, key('D')}}, 2, 115, {298, 98}, {0, 100}},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    Track track;
    const game::StepOutcome outcome = track.play(c.keys);
    EXPECT_EQ(outcome.kind, Kind::Crash);
    EXPECT_EQ(outcome.crasher, c.crasher);
    EXPECT_EQ(track.run.state.crasher, c.crasher);
    EXPECT_EQ(track.run.state.steps_played, c.crash_step);
    EXPECT_EQ(track.player1(), c.player1);
    EXPECT_EQ(track.player2(), c.player2);
    EXPECT_EQ(track.run.calls.count("read_pixel"), 2u * static_cast<std::size_t>(c.crash_step));
    EXPECT_EQ(track.run.calls.count("stamp_block"),
              2u * static_cast<std::size_t>(c.crash_step - 1));
  }
}

// Step 3 makes an unwanted reversal plain, since it would crash at once. The extended '8' and 'R'
// carry the same byte as a working key, but behind code 0, and must not be taken for it.
TEST(StepLoop, KeysOutsideTheTableDoNothing) {
  const std::vector<std::pair<const char*, services::Keystroke>> ignored = {
      {"a", key('a')},        {"w", key('w')},          {"z", key('z')},
      {"d", key('d')},        {"q", key('q')},          {"e", key('e')},
      {"r", key('r')},        {"b", key('b')},          {"Y", key('Y')},
      {"space", key(' ')},    {"Enter", key('\r')},     {"break", key('\x03')},
      {"Up", extended(0x48)}, {"ext 8", extended('8')}, {"ext R", extended('R')},
  };
  for (const auto& [name, keystroke] : ignored) {
    SCOPED_TRACE(name);
    Track track;
    const game::StepOutcome outcome = track.play({{3, keystroke}});
    EXPECT_EQ(outcome.kind, Kind::Crash);
    EXPECT_EQ(track.run.state.steps_played, 40);
    EXPECT_EQ(track.player1(), (Point{150, 100}));
    EXPECT_EQ(track.player2(), (Point{150, 100}));
  }
}

// Each case ends with "R" in the step after its keys; that step moves
// nothing, so the positions show the speeds the keys left.
TEST(StepLoop, SpeedKeysStayWithinOneToThree) {
  // A speed key works in the step that reads it. For "EQ", player 1 goes 70, 73, 75: speed 3 in
  // step 1, back to 2 in step 2. For "EE" it goes 73, 76, since the second E finds the speed at
  // its upper limit.
  struct SpeedCase {
    const char* keys;
    int speed1, x1, speed2, x2;
  };
  const SpeedCase cases[] = {
      {"E", 3, 73, 2, 228},  {"EE", 3, 76, 2, 226}, {"Q", 1, 71, 2, 228},  {"QQ", 1, 72, 2, 226},
      {"EQ", 2, 75, 2, 226}, {"9", 2, 72, 3, 227},  {"99", 2, 74, 3, 224}, {"7", 2, 72, 1, 229},
      {"77", 2, 74, 1, 228}, {"eq", 2, 74, 2, 226}, {"E7", 3, 76, 1, 227},
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.keys);
    Track track;
    std::vector<StepKey> keys;
    const std::string typed = c.keys;
    for (std::size_t i = 0; i < typed.size(); ++i) {
      keys.push_back({static_cast<int>(i) + 1, key(typed[i])});
    }
    keys.push_back({static_cast<int>(typed.size()) + 1, key('R')});
    const game::StepOutcome outcome = track.play(keys);
    EXPECT_EQ(outcome.kind, Kind::NewMatch);
    EXPECT_EQ(track.run.state.player1.speed, c.speed1);
    EXPECT_EQ(track.run.state.player1.x, c.x1);
    EXPECT_EQ(track.run.state.player2.speed, c.speed2);
    EXPECT_EQ(track.run.state.player2.x, c.x2);
    EXPECT_EQ(track.run.calls.count("read_pixel"), 2u * typed.size());
    EXPECT_EQ(track.run.calls.count("stamp_block"), 2u * typed.size());
  }
}

// The poll and its pause still run in the step that reads the key, so the pause is the last call.
// Neither a probe nor a stamp follows.
TEST(StepLoop, RAndBEndTheLoopBeforeAnyMove) {
  struct EndCase {
    char key;
    Kind kind;
  };
  for (const EndCase& c : {EndCase{'R', Kind::NewMatch}, EndCase{'B', Kind::Quit}}) {
    SCOPED_TRACE(c.key);
    Track track;
    const game::StepOutcome outcome = track.play({{1, key(c.key)}});
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(track.player1(), (Point{70, 100}));
    EXPECT_EQ(track.player2(), (Point{230, 100}));
    EXPECT_EQ(track.run.calls.count("read_pixel"), 0u);
    EXPECT_EQ(track.run.calls.count("stamp_block"), 0u);
    EXPECT_EQ(track.run.calls.lines().back(), "idle_pause(50)");
  }
}

// Centre lines 1 pixel apart: each probe lies in the other's band.
TEST(StepLoop, ParallelOnePixelApartCrashes) {
  // Q slows player 1 to 71, W lifts it to row 99, and D sends it right from step 3, reaching 71 +
  // 52 = 123 on step 54. It probes (124,99), and player 2's block of step 53 covers columns 123 to
  // 125 and rows 99 to 101. Player 2's probe hits as well, and player 1 is the one counted.
  Track track;
  const game::StepOutcome outcome = track.play({{1, key('Q')}, {2, key('W')}, {3, key('D')}});
  EXPECT_EQ(outcome.kind, Kind::Crash);
  EXPECT_EQ(outcome.crasher, 1);
  EXPECT_EQ(track.run.state.steps_played, 54);
  EXPECT_EQ(track.player1(), (Point{123, 99}));
  EXPECT_EQ(track.player2(), (Point{122, 100}));
}

}  // namespace
}  // namespace game_test
