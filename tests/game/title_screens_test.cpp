// The title screen and the instructions page: their texts, where they stand,
// and where each answer to the question leads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_run.hpp"

namespace game_test {
namespace {

using game::FlowState;

// The title screen as the player sees it once StartUp has run.
TEST(TitleScreen, WritesItsTextsAtTheirRowsAndWaitsOnRow12) {
  GameRun run;
  run.run_game();
  ASSERT_EQ(run.state.flow, FlowState::TitleScreen);

  const std::vector<std::string>& lines = run.calls.lines();
  const std::size_t first = run.calls.find("move_cursor(2,1)");
  ASSERT_LT(first + 8, lines.size());
  EXPECT_EQ(lines[first + 1], R"(print_text("           VOXA ZEPRA CYCLES",true))");
  EXPECT_EQ(lines[first + 2], R"(print_text("",true))");
  EXPECT_EQ(lines[first + 3], R"(print_text("    A LIGHT-CYCLE DUEL FOR TWO PLAYERS",true))");
  EXPECT_EQ(lines[first + 4], R"(print_text("    ON ONE KEYBOARD: FIRST TO 10 WINS",true))");
  EXPECT_EQ(lines[first + 5], R"(print_text("       VERSION 1,043,539.67",true))");
  EXPECT_EQ(lines[first + 6], "move_cursor(12,1)");
  EXPECT_EQ(lines[first + 7], R"(print_text("Do you want Instructions?",false))");
  EXPECT_EQ(lines[first + 8], R"(poll_key()->"")");

  // Whatever their wording, each credit opens with four blanks, fits one
  // row and ends its line, so rows 4 and 5 hold them and row 6 the version.
  for (std::size_t credit = first + 3; credit <= first + 4; ++credit) {
    const services::TraceRecord& call = run.calls.records()[credit];
    ASSERT_EQ(call.op, "print_text");
    const auto& text = std::get<std::string>(call.arguments[0].value);
    EXPECT_EQ(text.substr(0, 4), "    ");
    EXPECT_NE(text[4], ' ');
    EXPECT_LE(text.size(), 40u);
    EXPECT_TRUE(std::get<bool>(call.arguments[1].value));
  }

  EXPECT_EQ(run.pc.display().cursor_row(), 12);
  EXPECT_EQ(run.pc.display().cursor_column(), 26);
}

TEST(TitleScreen, OnlyYOrLowerYShowsTheInstructions) {
  struct Case {
    const char* name;
    services::Keystroke answer;
    FlowState stopped_in;
  };
  const Case cases[] = {
      {"Y", key('Y'), FlowState::InstructionsPage},
      {"y", key('y'), FlowState::InstructionsPage},
      {"N", key('N'), FlowState::RoundStart},
      {"n", key('n'), FlowState::RoundStart},
      {"Enter", key('\r'), FlowState::RoundStart},
      {"Esc", key('\x1B'), FlowState::RoundStart},
      {"F1", extended(0x3B), FlowState::RoundStart},
      {"extended scan of Y", extended('Y'), FlowState::RoundStart},
  };
  for (const Case& c : cases) {
    GameRun run;
    run.host.when_waiting(c.answer);
    run.run_game();
    EXPECT_EQ(run.state.flow, c.stopped_in) << c.name;
    EXPECT_EQ(run.state.rounds_started, c.stopped_in == FlowState::RoundStart ? 1 : 0) << c.name;
  }
}

TEST(InstructionsPage, AnyKeyClosesItAndStartsTheMatch) {
  for (const services::Keystroke closing : {key('Y'), key('\r'), extended(0x48)}) {
    GameRun run;
    run.host.when_waiting(key('y')).when_waiting(closing);
    run.run_game();
    EXPECT_EQ(run.state.flow, FlowState::RoundStart);
    EXPECT_EQ(run.state.rounds_started, 1);
  }
}

// Row 6 fills the row exactly and takes no line end; a line end there, a
// scroll after row 23, or a leftover of the title screen would all show here.
TEST(InstructionsPage, ShowsTheRowsInPlaceOnACleanScreen) {
  GameRun run;
  run.host.when_waiting(key('Y'));
  run.run_game();
  ASSERT_EQ(run.state.flow, FlowState::InstructionsPage);

  const services::Display expected = graphics_with_texts({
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
  });
  EXPECT_EQ(first_difference(run.pc.display(), expected), "");

  // The page is written by line ends from row 1 (not by placing each row),
  // so the prompt's own move_cursor is the only one after the clear.
  const std::size_t clear = run.calls.find("clear_screen()", run.calls.find(R"(poll_key()->"Y")"));
  ASSERT_LT(clear, run.calls.lines().size());
  EXPECT_EQ(run.calls.lines()[clear + 24], "move_cursor(24,1)");
  EXPECT_EQ(run.pc.display().cursor_row(), 24);
  EXPECT_EQ(run.pc.display().cursor_column(), 32);
}

}  // namespace
}  // namespace game_test
