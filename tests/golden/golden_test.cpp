// Golden tests: the real game driven through key scripts by the headless
// host, checked by what a player would see (dumps of the screen) and by the
// service calls it made (the trace). Each case is a short script and the
// picture, calls or final state it must produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "golden_support.hpp"
#include "hosts/common/display_dump.hpp"

namespace golden {
namespace {

using services::ProgramEnd;

// Plays scripted games from the title to the farewell and compares dumps, trace lines and final
// state with figures worked out by hand. Scripts with nothing left to type end at the game's next
// wait for a key, so the state is usually that of a prompt reached after the events under test.
// Steps of play are counted by their pauses of 50, and the first tone marks the crash. The arenas
// are the same on every run, which is what lets fixed coordinates be expected.
constexpr int kFieldLeft = 2;
// Columns 0, 1, 318 and 319 belong to the white frame, so the field spans 2 to 317.
constexpr int kFieldRight = 317;
// Rows 8 to 11 are checked as solid white. Row 12 is checked at its two sides only, and the field
// comparison starts at 13.
constexpr int kFieldTop = 13;
constexpr int kFieldBottom = 184;

// Three rows, as high as the trail of a cycle running along row 100. They stay free of obstacles:
// in round 1 the box at columns 175 to 202, rows 87 to 124, would otherwise stop an unsteered
// player 2 on its way from 230 to 150.
bool in_corridor(int y) {
  return y >= 99 && y <= 101;
}

// Corners are inclusive and kept as the game passed them, so they may lie outside the 320 by 200
// picture.
struct Box {
  int x1, y1, x2, y2, colour;
};

// The obstacles as the game passed them to fill_box, in order.
std::vector<Box> drawn_boxes(const ScriptRun& run) {
  std::vector<Box> boxes;
  for (const json& line : trace_lines(run)) {
    if (line["op"] == "fill_box") {
      boxes.push_back({line["x1"], line["y1"], line["x2"], line["y2"], line["colour"]});
    }
  }
  return boxes;
}

// ---- The first three arenas ----

class FirstThreeArenas : public testing::Test {
 protected:
  // One run serves the whole suite, so the tests must only read it. A dump is taken at a round's
  // start prompt, before Enter sets the cycles moving; the unsteered round then crashes by itself
  // and brings up the next arena.
  static void SetUpTestSuite() {
    run_ =
        new ScriptRun(play("idle\nkey N\n"
                           "idle\ndump round1.json\nkey Enter\n"
                           "idle\ndump round2.json\nkey Enter\n"
                           "idle\ndump round3.json\n"));
  }
  static void TearDownTestSuite() { delete run_; }
  static Picture round(int number) {
    // The lookup throws if the script made no dump of that name, so a number outside 1 to 3 fails
    // the test.
    return picture_of_dump(run_->outputs.at("round" + std::to_string(number) + ".json"));
  }
  static ScriptRun* run_;
};
ScriptRun* FirstThreeArenas::run_ = nullptr;

// A value of -1 is one the expectation leaves open.
struct ObstacleCase {
  int round;
  int index;  // 1..5 within the round
  Box box;
};

TEST_F(FirstThreeArenas, ObstaclesFollowTheFixedRandomSequence) {
  const ObstacleCase cases[] = {
      {1, 1, {52, 44, 82, 72, 1}},
      {1, 2, {94, 154, 130, 186, 2}},
      {1, 3, {9, 89, 36, 122, 2}},
      {1, 4, {175, 87, 202, 124, 2}},
      {1, 5, {238, 51, 277, 87, 2}},
      {2, 4, {300, -1, 326, -1, -1}},  // reaches past the right edge
      {3, 4, {239, 179, -1, 217, 3}},  // white, reaches past the bottom
  };
  const std::vector<Box> boxes = drawn_boxes(*run_);
  // Five boxes a round, three rounds. The indexing below relies on it: round 3, obstacle 4 is
  // entry 2 * 5 + 4 - 1 = 13.
  ASSERT_GE(boxes.size(), 15u);
  for (const ObstacleCase& c : cases) {
    const Box& drawn = boxes[static_cast<std::size_t>((c.round - 1) * 5 + c.index - 1)];
    // A negative expectation skips the field, so a negative coordinate cannot itself be expected
    // here.
    const auto expect_field = [&](int expected, int actual, const char* field) {
      if (expected >= 0) {
        EXPECT_EQ(actual, expected)
            << "round " << c.round << " obstacle " << c.index << " " << field;
      }
    };
    expect_field(c.box.x1, drawn.x1, "x1");
    expect_field(c.box.y1, drawn.y1, "y1");
    expect_field(c.box.x2, drawn.x2, "x2");
    expect_field(c.box.y2, drawn.y2, "y2");
    expect_field(c.box.colour, drawn.colour, "colour");
  }
}

TEST_F(FirstThreeArenas, FieldShowsTheObstaclesLaterOnTopWithTheCorridorClear) {
  const std::vector<Box> boxes = drawn_boxes(*run_);
  for (int number = 1; number <= 3; ++number) {
    const Picture picture = round(number);
    int wrong = 0;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
      for (int x = kFieldLeft; x <= kFieldRight; ++x) {
        int expected = 0;
        // The loop runs on after a match, so the last box covering a pixel decides its colour,
        // just as later boxes are painted over earlier ones.
        for (int i = 0; i < 5; ++i) {
          const Box& box = boxes[static_cast<std::size_t>((number - 1) * 5 + i)];
          if (x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2) expected = box.colour;
        }
        // Must come after the boxes, because the corridor is cleared through whatever covers it.
        if (in_corridor(y)) expected = 0;
        // The count goes up for each mismatch, but only the first three of a round are printed.
        // The colour test has to stand first, or matching pixels would be counted as well.
        if (picture.at(x, y) != expected && wrong++ < 3) {
          ADD_FAILURE() << "round " << number << " pixel " << x << "," << y << " is "
                        << picture.at(x, y) << ", not " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "round " << number;
  }
}

TEST_F(FirstThreeArenas, FrameIsWhiteAroundTheBorderAndTheMessageRowsStayBlack) {
  const std::string white(320, '3');
  const std::string black(320, '0');
  // Round 3 is left out here because its white obstacle reaches into the rows below the frame; it
  // gets its own checks further down.
  for (int number = 1; number <= 2; ++number) {
    const Picture picture = round(number);
    for (int y = 8; y <= 11; ++y) EXPECT_EQ(picture.rows[y], white) << number << " row " << y;
    for (int y = 185; y <= 190; ++y) EXPECT_EQ(picture.rows[y], white) << number << " row " << y;
    EXPECT_EQ(picture.rows[191], black) << number;
    for (int y = 12; y <= 185; ++y) {
      EXPECT_EQ(picture.art(0, y, 2, 1)[0], "33") << number << " left, row " << y;
      EXPECT_EQ(picture.art(318, y, 2, 1)[0], "33") << number << " right, row " << y;
    }
  }
  // Round 3's white obstacle crosses the separator; below it, it is erased.
  const Picture third = round(3);
  // Entry 13 is round 3's fourth obstacle, from column 239 and row 179 down to row 217.
  const Box box = drawn_boxes(*run_)[13];
  EXPECT_EQ(third.rows[190], white);
  for (int y = 191; y <= 199; ++y) {
    // The box may reach past the screen, so its right edge is cut to the last column. The columns
    // compared are 240 to `right`, which makes right - 239 of them; column 239 itself is not
    // covered by this check.
    const int right = std::min(box.x2, 319);
    EXPECT_EQ(third.rows[y].substr(240, right - 239), std::string(right - 239, '0')) << "row " << y;
  }
  // Rows 179 to 184 are still field, so the obstacle's left edge must remain visible there.
  EXPECT_EQ(third.art(239, 179, 1, 6), (std::vector<std::string>(6, "3")));
}

// ---- One round of play ----

TEST(UnsteeredRound, BothMeetAt150OnStep40AndPlayer1IsCounted) {
  const ScriptRun run = play(first_round_script({}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.end.reason, ProgramEnd::Reason::HostStopped);

  const std::vector<json> lines = trace_lines(run);
  // The first tone opens the crash sequence, so whatever stands before it belongs to play or to
  // the screens ahead of it.
  const auto chirp = std::find_if(lines.begin(), lines.end(),
                                  [](const json& line) { return line["op"] == "play_tone"; });
  ASSERT_NE(chirp, lines.end());
  // A step makes exactly one pause of 50, which makes these pauses a step counter that includes
  // the crashing step.
  const auto steps = std::count_if(lines.begin(), chirp, [](const json& line) {
    return line["op"] == "idle_pause" && line["count"] == 50;
  });
  EXPECT_EQ(steps, 40);
  // The two probes of the last step read the other's last block.
  EXPECT_EQ(*(chirp - 2), json::parse(R"({"op":"read_pixel","x":151,"y":100,"result":1})"));
  EXPECT_EQ(*(chirp - 1), json::parse(R"({"op":"read_pixel","x":149,"y":100,"result":1})"));
  EXPECT_EQ(run.state.crasher, 1);
  EXPECT_EQ(run.state.scores.player1, 0);
  // The point goes to the opponent of the cycle that crashed.
  EXPECT_EQ(run.state.scores.player2, 1);
}

TEST(UnsteeredRound, CrashSequenceChirpsShowsTheMessageRingsPausesAndDiscards) {
  const ScriptRun run = play(first_round_script({}));
  std::vector<std::string> expected;
  // 151 frequencies, each a tone followed by its stop.
  for (int frequency = 1800; frequency <= 1950; ++frequency) {
    expected.push_back(R"({"op":"play_tone","frequency":)" + std::to_string(frequency) +
                       R"(,"duration":255})");
    expected.push_back(R"({"op":"stop_tone"})");
  }
  expected.push_back(R"({"op":"move_cursor","row":25,"column":1})");
  expected.push_back(
      R"({"op":"print_text","text":"           PLAYER #1 CRASHED!","end_line":false})");
  // The rings are drawn outwards in player 1's colour, then drawn again in the same order in
  // colour 0, which wipes them out.
  for (int colour : {1, 0}) {
    for (int radius = 1; radius <= 20; ++radius) {
      expected.push_back(R"({"op":"draw_circle","x":150,"y":100,"radius":)" +
                         std::to_string(radius) + R"(,"colour":)" + std::to_string(colour) + "}");
    }
  }
  expected.push_back(R"({"op":"idle_pause","count":800})");
  expected.push_back(R"({"op":"idle_pause","count":1000})");
  // Equal calls in a row are folded into one trace line with a repeat count, so sixteen empty
  // polls take up one entry.
  expected.push_back(R"({"op":"poll_key","result":"","repeat":16})");
  // Ends just before round 2 sets up its screen. The same call made for round 1 comes before the
  // first tone and is passed over.
  EXPECT_EQ(raw_lines_between(run, "play_tone", "set_graphics_screen"), expected);
}

TEST(UnsteeredRound, FirstStepStampsJustAheadOfBothStartPositions) {
  // `wait 3` after the start key: the shot is taken as step 2 reads its key,
  // so the screen holds exactly step 1's blocks.
  const ScriptRun run = play(first_round_script({}) + "wait 3\ndump step1.json\n");
  const Picture picture = picture_of_dump(run.outputs.at("step1.json"));
  // The window starts three columns left of the block and one row above it: from 68,98 the digits
  // fall on columns 71 to 73 and rows 99 to 101, around the new centre 72. For player 2 the centre
  // is 228, three columns into 224 to 232 plus one.
  const std::vector<std::string> block_three_right = {
      ".........", "...111...", "...111...", "...111...", ".........",
  };
  EXPECT_EQ(picture.art(68, 98, 9, 5), block_three_right);   // player 1 started at x 70
  EXPECT_EQ(picture.art(224, 98, 9, 5), block_three_right);  // player 2 started at x 230
}

// Where and when round 1 ends for keys read at given steps of play. The
// figures follow from the start positions, the speeds and the first arena.
struct PlayCase {
  const char* name;
  // Keys stand in rising step order, since the script is built from the gaps between them.
  std::vector<StepKey> keys;
  const char* start_key;
  // When both probes hit in one step, player 1 is counted. With "QStopsAtOne" only player 2 hits:
  // on step 53 it probes 123, the edge of player 1's block at 121 to 123, while player 1 probes
  // 124, one short of player 2's block at 125 to 127.
  int crasher;
  int x, y, direction;  // the crashed cycle's centre and direction
  int speed1, speed2;
  // The number of the crashing step, counted from 1.
  int steps;
};

// Lets a failing case show its name instead of the bytes of the struct.
void PrintTo(const PlayCase& c, std::ostream* out) {
  *out << c.name;
}

class RoundOfPlay : public testing::TestWithParam<PlayCase> {};

TEST_P(RoundOfPlay, EndsWithTheCrashAtItsPlaceAndStep) {
  const PlayCase& c = GetParam();
  const ScriptRun run = play(first_round_script(c.keys, c.start_key));
  ASSERT_EQ(run.exit_status, 0) << run.error_line;
  // Positions, directions and speeds are read while round 2 waits at its prompt. The checks below
  // therefore rely on the state still holding round 1's last values at that point.
  ASSERT_EQ(run.state.rounds_started, 2) << "the script should end at round 2's prompt";
  const game::Cycle& crashed = c.crasher == 1 ? run.state.player1 : run.state.player2;
  EXPECT_EQ(run.state.crasher, c.crasher);
  EXPECT_EQ(crashed.x, c.x);
  EXPECT_EQ(crashed.y, c.y);
  EXPECT_EQ(crashed.direction, c.direction);
  EXPECT_EQ(run.state.player1.speed, c.speed1);
  EXPECT_EQ(run.state.player2.speed, c.speed2);
  // Together with the next line: exactly one point was given, and it went to the opponent.
  EXPECT_EQ(run.state.scores.player1 + run.state.scores.player2, 1);
  EXPECT_EQ(c.crasher == 1 ? run.state.scores.player2 : run.state.scores.player1, 1);
  const std::vector<json> lines = trace_lines(run);
  const auto chirp = std::find_if(lines.begin(), lines.end(),
                                  [](const json& line) { return line["op"] == "play_tone"; });
  EXPECT_EQ(std::count_if(
                lines.begin(), chirp,
                [](const json& line) { return line["op"] == "idle_pause" && line["count"] == 50; }),
            c.steps);
  // The rings take the crashed player's number as their colour. Finding the widest one at the
  // expected centre shows that they were drawn around the crash.
  const std::string colour = std::to_string(c.crasher);
  EXPECT_NE(run.trace.find(R"({"op":"draw_circle","x":)" + std::to_string(c.x) + R"(,"y":)" +
                           std::to_string(c.y) + R"(,"radius":20,"colour":)" + colour + "}"),
            std::string::npos);
}

// After the start key come the crasher, its x, y and direction, both speeds and the steps. W in
// step 4 turns player 1 at x 76; fourteen steps of 2 bring it from row 100 to 72, where the probe
// at 71 meets the first obstacle, which ends at row 72. A in step 1 runs left from 70 to 2 in 34
// steps and probes column 1, the frame. It passes the obstacle at columns 9 to 36 through the
// cleared corridor.
INSTANTIATE_TEST_SUITE_P(
    Keys, RoundOfPlay,
    testing::Values(
        PlayCase{"NoKey", {}, "Enter", 1, 150, 100, 2, 2, 2, 40},
        PlayCase{"LowerCaseLettersDoNothing",
                 {{1, "w"}, {2, "z"}, {3, "a"}, {4, "d"}, {5, "q"}, {6, "e"}, {7, "r"}, {8, "b"}},
                 "Enter",
                 1,
                 150,
                 100,
                 2,
                 2,
                 2,
                 40},
        PlayCase{"KeypadArrowsAndBreakCodeDoNothing",
                 {{1, "Up"}, {2, "Left"}, {3, "Down"}, {4, "code:3"}, {5, "F1"}},
                 "Enter",
                 1,
                 150,
                 100,
                 2,
                 2,
                 2,
                 40},
        PlayCase{"RAsStartKeyOnlyStarts", {}, "R", 1, 150, 100, 2, 2, 2, 40},
        PlayCase{"BAsStartKeyOnlyStarts", {}, "B", 1, 150, 100, 2, 2, 2, 40},
        PlayCase{"WTurnsPlayer1UpIntoTheCyanObstacle", {{4, "W"}}, "Enter", 1, 76, 72, 1, 2, 2, 17},
        PlayCase{"TwoTurnsPlayer2DownToTheBorder", {{1, "2"}}, "Enter", 2, 230, 184, 3, 2, 2, 42},
        PlayCase{"ReversalOnStep1Passes", {{1, "A"}}, "Enter", 1, 2, 100, 4, 2, 2, 34},
        PlayCase{"ReversalOnStep2Passes", {{2, "A"}}, "Enter", 1, 2, 100, 4, 2, 2, 36},
        PlayCase{"ReversalOnStep3Crashes", {{3, "A"}}, "Enter", 1, 72, 100, 4, 2, 2, 3},
        PlayCase{"EStopsAtThree", {{1, "E"}, {2, "E"}}, "Enter", 1, 166, 100, 2, 3, 2, 32},
        PlayCase{"QStopsAtOne", {{1, "Q"}, {2, "Q"}}, "Enter", 2, 124, 100, 4, 1, 2, 53},
        PlayCase{"NineStopsAtThree", {{1, "9"}, {2, "9"}}, "Enter", 2, 134, 100, 4, 2, 3, 32},
        PlayCase{"SevenStopsAtOne", {{1, "7"}, {2, "7"}}, "Enter", 1, 176, 100, 2, 2, 1, 53}),
    [](const testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

TEST(LeavingPlay, RAbandonsTheMatchAndTheNextRoundShowsNilToNil) {
  // Round 1 gives player 2 a point; R in round 2's fifth step drops it.
  const ScriptRun run = play(first_round_script({}) + "idle\nkey Enter\nwait 5\nkey R\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.state.rounds_started, 3);
  EXPECT_EQ(run.state.scores.player1, 0);
  EXPECT_EQ(run.state.scores.player2, 0);
  // The step that read R moved nothing: its pause is followed by round 3.
  const std::string after_r = run.trace.substr(run.trace.find(R"({"op":"poll_key","result":"R"})"));
  // The cut falls inside the first random_unit line, so the expected text ends with the opening of
  // that line. Between R's pause and the new round there is no probe, stamp or discard.
  EXPECT_EQ(after_r.substr(0, after_r.find("random_unit")),
            "{\"op\":\"poll_key\",\"result\":\"R\"}\n{\"op\":\"idle_pause\",\"count\":50}\n"
            "{\"op\":\"set_graphics_screen\"}\n{\"op\":\"clear_screen\"}\n{\"op\":\"");
  // Round 3's score line shows both scores as 0.
  const std::vector<json> lines = trace_lines(run);
  std::vector<long long> numbers;
  for (const json& line : lines) {
    if (line["op"] == "print_number") numbers.push_back(line["value"]);
  }
  ASSERT_GE(numbers.size(), 2u);
  // A round prints player 1's score and then player 2's, so the last two numbers are round 3's and
  // the one before them is player 2's score in round 2.
  EXPECT_EQ(numbers[numbers.size() - 2], 0);
  EXPECT_EQ(numbers.back(), 0);
  EXPECT_EQ(numbers[numbers.size() - 3], 1) << "round 2 showed player 2's point";
}

TEST(LeavingPlay, BEndsTheProgramInThatStepOnAClearedTextScreen) {
  const ScriptRun run = play(first_round_script({{5, "B"}}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.end.reason, ProgramEnd::Reason::Normal);
  const std::string ending = run.trace.substr(run.trace.find(R"({"op":"poll_key","result":"B"})"));
  // Compared up to the end of the trace, so nothing may follow end_program.
  EXPECT_EQ(ending,
            "{\"op\":\"poll_key\",\"result\":\"B\"}\n{\"op\":\"idle_pause\",\"count\":50}\n"
            "{\"op\":\"end_program\"}\n");
  EXPECT_EQ(run.display.screen(), services::Screen::Text);
  EXPECT_EQ(run.display.width(), 80);
  EXPECT_EQ(run.display.cursor_row(), 1);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // An assertion stops at the first cell that is not blank, rather than reporting up to 2000
      // of them.
      ASSERT_EQ(run.display.cell(row, column).character, ' ') << row << "," << column;
    }
  }
}

TEST(LeavingPlay, BreakAfterTheCrashingStepsPollStopsAtTheFirstChirp) {
  // Typed after step 40's poll: still pending when the chirp asks for a tone.
  const ScriptRun run = play(first_round_script({}) + "wait 41\nkey Break\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.end.reason, ProgramEnd::Reason::Break);
  // The last trace line is the tone itself: the run ends inside that call, before a stop_tone is
  // made.
  EXPECT_EQ(run.trace.substr(run.trace.rfind("{\"op\"")),
            "{\"op\":\"play_tone\",\"frequency\":1800,\"duration\":255}\n");
  EXPECT_EQ(run.display.screen(), services::Screen::Graphics);
}

TEST(LeavingPlay, BreakDuringTheRingsIsOnlyAKeyForTheDiscard) {
  // From the resting prompt: its poll, 40 steps of a poll and a pause each,
  // 151 chirp tones, then the rings: moment 240 is the eighth ring.
  const ScriptRun run = play(first_round_script({}) + "wait 240 moments\nkey Break\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.end.reason, ProgramEnd::Reason::HostStopped);
  EXPECT_EQ(run.state.rounds_started, 2);
  // The rings, both pauses and the discard run to their end. The first of the sixteen polls takes
  // the break code and the other fifteen come back empty.
  EXPECT_NE(
      run.trace.find("{\"op\":\"draw_circle\",\"x\":150,\"y\":100,\"radius\":20,\"colour\":0}\n"
                     "{\"op\":\"idle_pause\",\"count\":800}\n"
                     "{\"op\":\"idle_pause\",\"count\":1000}\n"
                     "{\"op\":\"poll_key\",\"result\":\"\\u0003\"}\n"
                     "{\"op\":\"poll_key\",\"result\":\"\",\"repeat\":15}\n"
                     "{\"op\":\"set_graphics_screen\"}\n"),
      std::string::npos);
}

// ---- A whole match ----

std::string match_to_ten(const std::string& in_round_ten, const std::string& at_question) {
  // `in_round_ten` is typed after the last round has started, and `at_question` once the final
  // screen rests and has been dumped. The rounds between need just Enter, as unsteered cycles
  // crash by themselves and player 2 scores.
  std::string script = "idle\nkey N\n";
  for (int round = 1; round <= 10; ++round) script += "idle\nkey Enter\n";
  return script + in_round_ten + "idle\ndump question.json\n" + at_question;
}

TEST(WholeMatch, TenUnsteeredRoundsGivePlayer2TheMatchAndNLeavesTheFarewell) {
  // Y typed during the final screen's discard must not answer the question;
  // y, n, an arrow and Enter at the question are ignored.
  const ScriptRun run =
      play(match_to_ten("wait 45\nkey Y\n", "key y\nkey n\nkey Up\nkey Enter\nkey N\n"));
  EXPECT_EQ(run.exit_status, 0) << run.error_line;
  EXPECT_EQ(run.end.reason, ProgramEnd::Reason::Normal);
  EXPECT_EQ(run.state.rounds_started, 10);

  const json question = json::parse(run.outputs.at("question.json"));
  EXPECT_EQ(question["screen"], "text");
  EXPECT_EQ(question["width"], 40);
  // Dumped rows have the full screen width, so the expected text is filled up with blanks. A text
  // longer than the width would be cut.
  const auto padded = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  EXPECT_EQ(question["rows"][0], padded("THE FINAL SCORE IS: PLAYER 1 - 0", 40));
  EXPECT_EQ(question["rows"][1], padded("                    PLAYER 2 - 10", 40));
  EXPECT_EQ(question["rows"][11], padded("      PLAYER TWO IS THE WINNER!!!", 40));
  EXPECT_EQ(question["rows"][23], padded("      DO YOU WANT TO PLAY AGAIN?", 40));
  EXPECT_EQ(question["attributes"][0][0], 7);     // grey on black
  EXPECT_EQ(question["attributes"][11][6], 129);  // blinking blue
  // The question is 32 characters long and has no line end, which leaves the cursor in column 33
  // of its row.
  EXPECT_EQ(question["cursor"], json::array({24, 33}));

  // Taken from the display left at the end of the run, since no script line can be carried out
  // after the program has ended.
  const json farewell = json::parse(hosts::common::display_dump_json(run.display));
  EXPECT_EQ(farewell["screen"], "text");
  EXPECT_EQ(farewell["width"], 80);
  EXPECT_EQ(farewell["rows"][0], padded("THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!", 80));
  EXPECT_EQ(farewell["attributes"][0][0], 129);
  EXPECT_EQ(farewell["cursor"], json::array({3, 1}));
  EXPECT_EQ(farewell["key_line"], false);
  for (int row = 1; row < 25; ++row) EXPECT_EQ(farewell["rows"][row], std::string(80, ' ')) << row;
}

TEST(WholeMatch, YAtTheQuestionStartsANewMatchAtNilWithTheNextArena) {
  const ScriptRun run = play(match_to_ten("", "key Y\n"));
  EXPECT_EQ(run.exit_status, 0) << run.error_line;
  EXPECT_EQ(run.state.rounds_started, 11);
  EXPECT_EQ(run.state.scores.player1, 0);
  EXPECT_EQ(run.state.scores.player2, 0);
  EXPECT_EQ(run.display.screen(), services::Screen::Graphics);
  // The first and last places of the title text coincide when it is printed once. The eleven
  // leading blanks and the closing quote keep the heading of the instructions page from matching.
  EXPECT_EQ(run.trace.find(R"("text":"           VOXA ZEPRA CYCLES")"),
            run.trace.rfind(R"("text":"           VOXA ZEPRA CYCLES")"))
      << "the title must not come again";
}

// ---- Title and instructions ----

TEST(TitleScreen, AsksOnRow12UnderTheTitleCreditsAndVersion) {
  const ScriptRun run = play("idle\ndump title.json\n");
  const Picture title = picture_of_dump(run.outputs.at("title.json"));
  const Picture expected = picture_of_texts({{2, "           VOXA ZEPRA CYCLES"},
                                             {4, "    A LIGHT-CYCLE DUEL FOR TWO PLAYERS"},
                                             {5, "    ON ONE KEYBOARD: FIRST TO 10 WINS"},
                                             {6, "       VERSION 1,043,539.67"},
                                             {12, "Do you want Instructions?"}});
  for (int row = 1; row <= 25; ++row) {
    // Text rows are 8 pixels high. Comparing the full 25 also catches stray text on rows that
    // should be blank, and a failure names its row.
    const int y = (row - 1) * 8;
    EXPECT_EQ(title.art(0, y, 320, 8), expected.art(0, y, 320, 8)) << "row " << row;
  }
}

struct AnswerCase {
  const char* key;
  bool instructions;
};

// The cases have no name generator, so a failure shows the key through this printer.
void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.key;
}

class InstructionsQuestion : public testing::TestWithParam<AnswerCase> {};

TEST_P(InstructionsQuestion, OnlyYOrLowerYShowsThePage) {
  const ScriptRun run = play(std::string("idle\nkey ") + GetParam().key + "\n");
  // The word GAME sets the page's heading apart from the title screen, which has the same words
  // without it.
  const bool shown = run.trace.find("VOXA ZEPRA CYCLES GAME") != std::string::npos;
  EXPECT_EQ(shown, GetParam().instructions) << GetParam().key;
  // With nothing left to type, the run stops on the instructions page with no round started, or at
  // the first start prompt with one.
  EXPECT_EQ(run.state.rounds_started, GetParam().instructions ? 0 : 1) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(Answers, InstructionsQuestion,
                         testing::Values(AnswerCase{"Y", true}, AnswerCase{"y", true},
                                         AnswerCase{"N", false}, AnswerCase{"n", false},
                                         AnswerCase{"Enter", false}, AnswerCase{"Esc", false},
                                         AnswerCase{"F1", false}));

// Row 6 holds exactly 40 characters, the full width, so the text moves on to row 7 without a line
// end. An extra line end would push the later rows down and show up from row 7 on.
TEST(InstructionsPage, ShowsItsRowsInPlaceWithRowSixRunningIntoRowSeven) {
  const ScriptRun run = play("idle\nkey y\nidle\ndump page.json\n");
  const std::vector<PlacedText> rows = {
      {1, "        VOXA ZEPRA CYCLES GAME"},
      {3, "The object of the game is to force your"},
      {4, "opponent to crash into either an"},
      {5, "obstacle, his own trail, or your trail."},
      {6, "You and a friend control a `Zepra Cycle'"},
      {7, "which leaves a trail behind it as it"},
      {8, "moves. You can win by forcing your"},
      {9, "opponent to crash 10 times."},
      {10, "(You get a point every time your"},
      {11, " opponent crashes.)"},
      {13, "The player on the left (player 1)"},
      {14, "moves his cycle with the A,W,D,Z keys,"},
      {15, "and the player on the right (player 2)"},
      {16, "uses either the cursor keys on the"},
      {17, "numeric keypad, or the number keys "},
      {18, "(4,8,6,2)."},
      {19, "Cycle speed is controlled by the Q/E &"},
      {20, "7/9 keys."},
      {22, "Note: The NumLock and CapsLock keys"},
      {23, "must be `on'."},
      {24, "      PRESS ANY KEY TO CONTINUE"},
  };
  const Picture page = picture_of_dump(run.outputs.at("page.json"));
  const Picture expected = picture_of_texts(rows);
  for (int row = 1; row <= 25; ++row) {
    const int y = (row - 1) * 8;
    EXPECT_EQ(page.art(0, y, 320, 8), expected.art(0, y, 320, 8)) << "row " << row;
  }
  // The prompt's 31 characters leave the cursor in column 32.
  EXPECT_EQ(json::parse(run.outputs.at("page.json"))["cursor"], json::array({24, 32}));
}

// Also the example of docs/architecture.md.
TEST(StartPrompt, StandsOnRow25) {
  const ScriptRun run = play("idle\nkey N\nidle\ndump prompt.json\n");
  ASSERT_EQ(run.exit_status, 0) << run.error_line;
  const Picture prompt = picture_of_dump(run.outputs.at("prompt.json"));
  // Row 25 begins at pixel row 24 * 8 = 192. Just this strip is compared, because the arena has
  // already been drawn above it.
  EXPECT_EQ(prompt.art(0, 192, 320, 8),
            picture_of_texts({{25, "        PRESS ANY KEY TO START"}}).art(0, 192, 320, 8));
}

}  // namespace
}  // namespace golden
