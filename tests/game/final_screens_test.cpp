// The final score screen and the replay question on their own.
#include "game/final_screens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow.hpp"
#include "game_run.hpp"

namespace game_test {
namespace {

// Checks the end-of-match screens without playing a match. The FinalScore tests call start_up(),
// put finished scores into the state and call final_score(), then look at the text cells and at
// the recorded calls. The ReplayQuestion tests skip the start-up, script keys on the host and call
// replay_question() directly, judging it by its answer, its polls and rests, and the key left in
// the state.
constexpr std::uint8_t kGreyOnBlack = 0x07;
constexpr std::uint8_t kBlinkingBlue = 0x80 | 0x01;

TEST(FinalScore, ShowsBothScoresAndTheOneWinnerBlinking) {
  struct Case {
    game::MatchScores scores;
    const char* row1;
    const char* row2;
    const char* winner;
  };
  const Case cases[] = {
      {{3, 10},
       "THE FINAL SCORE IS: PLAYER 1 - 3 ",
       "                    PLAYER 2 - 10 ",
       "      PLAYER TWO IS THE WINNER!!!"},
      {{10, 9},
       "THE FINAL SCORE IS: PLAYER 1 - 10 ",
       "                    PLAYER 2 - 9 ",
       "      PLAYER ONE IS THE WINNER!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.winner);
    GameRun run;
    game::start_up(run.pc, run.state);
    run.state.scores = c.scores;
    game::final_score(run.pc, run.state);

    const services::Display& display = run.pc.display();
    ASSERT_EQ(display.screen(), services::Screen::Text);
    ASSERT_EQ(display.width(), 40);
    const std::string blank_row(40, ' ');
    const std::string row1 = c.row1, row2 = c.row2, winner = c.winner;
    EXPECT_EQ(text_row(display, 1, 40), row1 + blank_row.substr(row1.size()));
    EXPECT_EQ(text_row(display, 2, 40), row2 + blank_row.substr(row2.size()));
    EXPECT_EQ(text_row(display, 12, 40), winner + blank_row.substr(winner.size()));
    // The question is six spaces and 26 characters, 32 columns in all, so eight blanks fill the
    // row.
    EXPECT_EQ(text_row(display, 24, 40), "      DO YOU WANT TO PLAY AGAIN?" + blank_row.substr(32));
    for (const int row : {3, 11, 13, 23, 25}) EXPECT_EQ(text_row(display, row, 40), blank_row);

    EXPECT_EQ(display.cell(1, 1).attribute, kGreyOnBlack);
    EXPECT_EQ(display.cell(2, 31).attribute, kGreyOnBlack);
    // Column 7 holds the first letter after the six leading spaces.
    EXPECT_EQ(display.cell(12, 7).attribute, kBlinkingBlue);
    EXPECT_EQ(display.cell(24, 7).attribute, kBlinkingBlue);
    EXPECT_EQ(display.cursor_row(), 24);
    // The question is printed without a line end, so the cursor stays on row 24 just behind its 32
    // characters.
    EXPECT_EQ(display.cursor_column(), 33);
    EXPECT_EQ(run.calls.count("print_text"), 4u);
  }
}

// Keys pressed before the question do not answer it: the discard runs after
// the winner line and before the question is written.
TEST(FinalScore, DiscardsWaitingKeysBeforeTheQuestion) {
  GameRun run;
  game::start_up(run.pc, run.state);
  run.state.scores = {2, 10};
  // The discard makes sixteen polls, one more than the keys typed here, so none can be left over.
  for (int i = 0; i < 15; ++i) run.pc.type_key(key('Y'));
  game::final_score(run.pc, run.state);

  EXPECT_EQ(run.pc.keys_waiting(), 0u);
  const std::vector<std::string>& lines = run.calls.lines();
  const std::size_t winner =
      run.calls.find(R"(print_text("      PLAYER TWO IS THE WINNER!!!",true))");
  // The winner line, 16 polls, a cursor move and the question make 1 + 16 + 1 + 1 = 19 lines. If
  // find() fails it returns the size, and the sum then stops the test before a line is indexed.
  ASSERT_EQ(winner + 19, lines.size());
  for (std::size_t i = winner + 1; i <= winner + 16; ++i) {
    EXPECT_EQ(lines[i].substr(0, 12), "poll_key()->") << i;
  }
  EXPECT_EQ(lines[winner + 17], "move_cursor(24,1)");
  EXPECT_EQ(lines[winner + 18], R"(print_text("      DO YOU WANT TO PLAY AGAIN?",false))");
}

TEST(ReplayQuestion, OnlyUpperCaseYOrNAnswers) {
  struct Case {
    const char* name;
    std::vector<services::Keystroke> keys;
    game::ReplayAnswer answer;
  };
  // The longer cases put ignored keys before the answer. extended('N') shares its value with the
  // letter, so a comparison that overlooks the extended kind would answer too early and fail the
  // poll count.
  const Case cases[] = {
      {"Y", {key('Y')}, game::ReplayAnswer::PlayAgain},
      {"N", {key('N')}, game::ReplayAnswer::Leave},
      {"y n Enter F1 then Y",
       {key('y'), key('n'), key('\r'), extended(0x3B), key('Y')},
       game::ReplayAnswer::PlayAgain},
      {"break, ext N, space then N",
       {key('\x03'), extended('N'), key(' '), key('N')},
       game::ReplayAnswer::Leave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run;
    for (const services::Keystroke& k : c.keys) run.host.when_waiting(k);
    // Taken before the call and compared after it, so drawing on the display while waiting for a
    // key fails the test.
    const std::uint64_t revision = run.pc.display().revision();
    EXPECT_EQ(game::replay_question(run.pc, run.state), c.answer);
    // One empty poll and one rest before each key, one poll per key.
    EXPECT_EQ(run.pc.polls(), 2 * c.keys.size());
    EXPECT_EQ(run.host.rests(), c.keys.size());
    EXPECT_EQ(run.pc.display().revision(), revision);
    EXPECT_EQ(run.state.answer_key, c.answer == game::ReplayAnswer::PlayAgain ? "Y" : "N");
  }
}

TEST(ReplayQuestion, IgnoredKeysLeaveTheQuestionWaiting) {
  GameRun run;
  run.host.when_waiting(key('y')).when_waiting(key('n'));
  EXPECT_THROW(game::replay_question(run.pc, run.state), services::ProgramEnd);
  EXPECT_EQ(run.state.answer_key, "");
  // Each ignored key costs an empty poll and the poll that reads it. A fifth poll finds nothing
  // and the script has run out: 2 * 2 + 1.
  EXPECT_EQ(run.pc.polls(), 5u);
}

}  // namespace
}  // namespace game_test
