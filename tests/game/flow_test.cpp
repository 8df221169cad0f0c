// The whole game from StartUp, driven by scripted keys: the chain of states,
// the points, "R" and "B", the match end, the replay and the farewell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_run.hpp"

namespace game_test {
namespace {

using game::FlowState;
using services::ProgramEnd;

// Plays the game through GameRun::run_game() and examines what is left when the program ends. A
// test first scripts its keys in the order the game will ask for them: usually 'N' for the title
// screen, then one start key for each round, with any steering or command key after it. When the
// script is used up while the game waits for a key, the run stops there, so the final flow state
// shows how far the game came. The recorded calls then prove the order of what happened on the
// way.
constexpr std::uint8_t kBlinkingBlue = 0x80 | 0x01;

TEST(StartUp, BuildsTheTrailBlockAndClearsTheScreen) {
  GameRun run;
  // No key is scripted, so the host stops the run at the first wait, which is on the title screen.
  EXPECT_EQ(run.run_game().reason, ProgramEnd::Reason::HostStopped);
  ASSERT_EQ(run.state.flow, FlowState::TitleScreen);

  // Four lines draw the outline of a 3 by 3 square from (1,1) to (3,3), and the single pixel at
  // (2,2) fills its middle. The capture has to come before the second clear_screen(), which wipes
  // the drawing.
  const std::vector<std::string> first(run.calls.lines().begin(), run.calls.lines().begin() + 10);
  EXPECT_EQ(first, (std::vector<std::string>{
                       "hide_key_line()",
                       "set_graphics_screen()",
                       "clear_screen()",
                       "draw_line(1,1,3,1,1)",
                       "draw_line(3,1,3,3,1)",
                       "draw_line(3,3,1,3,1)",
                       "draw_line(1,3,1,1,1)",
                       "set_pixel(2,2,1)",
                       R"(capture_block(1,1,3,3)->"111/111/111")",
                       "clear_screen()",
                   }));
  const services::BlockImage& block = run.state.trail_block;
  EXPECT_EQ(block.width, 3);
  EXPECT_EQ(block.height, 3);
  EXPECT_EQ(block.pixels, std::vector<std::uint8_t>(9, 1));
  // The 5 by 5 corner covers the square and a margin of one pixel, so a remnant of the drawing
  // would show up.
  EXPECT_EQ(pixel_rows(run.pc.display(), 0, 0, 5, 5),
            (std::vector<std::string>{".....", ".....", ".....", ".....", "....."}));
}

// A round with no key ends on its 40th step with player 1's crash; keys
// pressed during the crash sequence are thrown away before the next round.
TEST(Flow, UnsteeredRoundGivesPlayer2ThePointAndTheNextRoundShowsIt) {
  GameRun run;
  run.host.when_waiting(key('N'));
  run.round_with_no_key();
  for (const char pressed : {'R', 'B', 'Y'}) {
    run.host.at_pace(services::PacePoint::Drawing, key(pressed));
  }
  run.run_game();

  EXPECT_EQ(run.state.flow, FlowState::RoundStart);
  // The second round has begun but has no start key in the script, so the run ends while it waits.
  EXPECT_EQ(run.state.rounds_started, 2);
  EXPECT_EQ(run.state.steps_played, 40);
  EXPECT_EQ(run.state.crasher, 1);
  EXPECT_EQ(run.state.scores.player1, 0);
  EXPECT_EQ(run.state.scores.player2, 1);
  // Two numbers are printed for each round, player 1 first: 0 and 0, then 0 and 1 after the crash.
  EXPECT_EQ(run.calls.lines_of("print_number"),
            (std::vector<std::string>{"print_number(0,false)", "print_number(0,false)",
                                      "print_number(0,false)", "print_number(1,false)"}));
  // The discard comes between the 1000-count pause and the next arena.
  const std::size_t pause = run.calls.find("idle_pause(1000)");
  // The pause is followed by 16 discard polls at offsets 1 to 16, so the next arena starts at
  // offset 17. A failed find() returns the size and is caught here as well.
  ASSERT_LT(pause + 17, run.calls.lines().size());
  EXPECT_EQ(run.calls.lines()[pause + 17], "set_graphics_screen()");
}

TEST(Flow, BEndsTheProgramInTheSameStepWithoutACrash) {
  GameRun run;
  run.host.when_waiting(key('N'));
  run.round_with_key_at_step(5, 'B');
  const ProgramEnd end = run.run_game();

  EXPECT_EQ(end.reason, ProgramEnd::Reason::Normal);
  EXPECT_EQ(run.state.flow, FlowState::Ended);
  EXPECT_EQ(run.state.steps_played, 5);
  EXPECT_EQ(run.calls.count("play_tone"), 0u);
  // Two reads for each of the four steps before the key make eight. The fifth step adds none,
  // because 'B' takes effect before the cells ahead are looked at.
  EXPECT_EQ(run.calls.count("read_pixel"), 8u);
  const std::vector<std::string>& lines = run.calls.lines();
  // Needed before end() - 3 below, which is undefined on a shorter list.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{R"(poll_key()->"B")", "idle_pause(50)", "end_program()"}));
  // No farewell: the start-up text screen comes back cleared.
  EXPECT_EQ(run.pc.display().screen(), services::Screen::Text);
  EXPECT_EQ(text_row(run.pc.display(), 1, 80), std::string(80, ' '));
}

TEST(Flow, RAbandonsTheMatchAndTheNextRoundStartsAtNil) {
  GameRun run;
  run.host.when_waiting(key('N'));
  run.round_with_no_key();             // 0 to 1
  run.round_with_key_at_step(3, '6');  // player 2 reverses into its trail: 1 to 1
  run.round_with_key_at_step(2, 'R');
  run.run_game();

  EXPECT_EQ(run.state.rounds_started, 4);
  EXPECT_EQ(run.state.scores.player1, 0);
  EXPECT_EQ(run.state.scores.player2, 0);
  // A crash plays the frequencies 1800 to 1950, both ends included, which is 151 tones. Two
  // crashes are counted, so the abandoned round added none.
  EXPECT_EQ(run.calls.count("play_tone"), 2u * 151u);
  const std::vector<std::string> scores = run.calls.lines_of("print_number");
  // Four rounds print two scores each. Entries 4 and 5 belong to the third round, at 1 to 1, and
  // entries 6 and 7 to the round after 'R'.
  ASSERT_EQ(scores.size(), 8u);
  EXPECT_EQ(scores[4], "print_number(1,false)");
  EXPECT_EQ(scores[5], "print_number(1,false)");
  EXPECT_EQ(scores[6], "print_number(0,false)");
  EXPECT_EQ(scores[7], "print_number(0,false)");
  // Nothing moved in the "R" step: the cycles stand where step 1 left them.
  EXPECT_EQ(run.state.player1.x, 72);
  EXPECT_EQ(run.state.player2.x, 228);
}

// Ten rounds that the given player wins, each crash by the other.
void script_match(GameRun& run, int winner) {
  // Ten points end a match, so ten rounds with the same loser are exactly enough. The title key
  // must be scripted before this call, and keys for the replay question after it.
  for (int round = 1; round <= 10; ++round) {
    if (winner == 2) {
      run.round_with_no_key();
    } else {
      // The '6' at the third step turns player 2 back into its own trail, so player 1 takes the
      // point.
      run.round_with_key_at_step(3, '6');
    }
  }
}

TEST(Flow, TenthPointGoesStraightToTheFinalScreenAndTheQuestionWaits) {
  struct Case {
    int winner;
    game::MatchScores scores;
    const char* winner_line;
  };
  const Case cases[] = {
      {2, {0, 10}, R"(print_text("      PLAYER TWO IS THE WINNER!!!",true))"},
      {1, {10, 0}, R"(print_text("      PLAYER ONE IS THE WINNER!!!",true))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.winner);
    GameRun run;
    run.host.when_waiting(key('N'));
    script_match(run, c.winner);
    // Pressed during the last crash: discarded, so they cannot answer.
    for (const char pressed : {'Y', 'N', 'Y'}) {
      run.host.at_pace(services::PacePoint::Drawing, key(pressed));
    }
    run.run_game();

    EXPECT_EQ(run.state.flow, FlowState::ReplayQuestion);
    EXPECT_EQ(run.state.rounds_started, 10);
    EXPECT_EQ(run.state.scores.player1, c.scores.player1);
    EXPECT_EQ(run.state.scores.player2, c.scores.player2);

    const std::vector<std::string>& lines = run.calls.lines();
    const std::size_t text_screen = run.calls.find("set_text_screen()");
    ASSERT_LT(text_screen, lines.size());
    // The last crash goes from its 800-count pause straight to the text screen, without the
    // 1000-count pause and the discard that lead to another round.
    EXPECT_EQ(lines[text_screen - 1], "idle_pause(800)");
    // The search starts at the text screen, so the winner line has to come after it.
    const std::size_t winner = run.calls.find(c.winner_line, text_screen);
    // Offset 19 is the furthest line read below, so this one check covers the others, and also a
    // winner line that was not found.
    ASSERT_LT(winner + 19, lines.size());
    EXPECT_EQ(lines[winner + 1], R"(poll_key()->"Y")");
    EXPECT_EQ(lines[winner + 2], R"(poll_key()->"N")");
    EXPECT_EQ(lines[winner + 3], R"(poll_key()->"Y")");
    // The last of the sixteen discard polls; the three keys were taken by the first three.
    EXPECT_EQ(lines[winner + 16], R"(poll_key()->"")");
    EXPECT_EQ(lines[winner + 17], "move_cursor(24,1)");
    // Offset 18 is the question itself, and this is the first poll that waits for its answer. It
    // comes back empty, so no earlier key got through.
    EXPECT_EQ(lines[winner + 19], R"(poll_key()->"")");
    EXPECT_EQ(run.pc.display().cell(12, 7).attribute, kBlinkingBlue);
  }
}

TEST(Flow, YAtTheQuestionStartsANewMatchWithoutTheTitle) {
  GameRun run;
  run.host.when_waiting(key('N'));
  script_match(run, 2);
  // The lower-case key is ignored and leaves the question open for the upper-case one.
  run.host.when_waiting(key('y')).when_waiting(key('Y'));
  run.run_game();

  EXPECT_EQ(run.state.flow, FlowState::RoundStart);
  // The count of rounds runs on from the finished match, ten and one more, while the scores go
  // back to nil.
  EXPECT_EQ(run.state.rounds_started, 11);
  EXPECT_EQ(run.state.scores.player1, 0);
  EXPECT_EQ(run.state.scores.player2, 0);
  EXPECT_EQ(run.pc.display().screen(), services::Screen::Graphics);
  EXPECT_EQ(run.calls.find(R"(print_text("Do you want Instructions?",false))"),
            run.calls.find(R"(print_text("Do you want Instructions?",false))", 1));
  // The last two numbers are the scores shown for the eleventh round. Taking them from the end
  // skips the twenty printed in the first match.
  const std::vector<std::string> scores = run.calls.lines_of("print_number");
  ASSERT_GE(scores.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(scores.end() - 2, scores.end()),
            (std::vector<std::string>{"print_number(0,false)", "print_number(0,false)"}));
}

// The machine starts in the 80-column text mode, the mode the farewell is
// written in, so the farewell stays once the program has ended.
TEST(Flow, NAtTheQuestionLeavesTheFarewellOnTheEightyColumnScreen) {
  GameRun run;
  run.host.when_waiting(key('N'));
  script_match(run, 2);
  // 'n' is passed over just as 'y' is, so the upper-case 'N' is what ends the program.
  run.host.when_waiting(key('n')).when_waiting(key('N'));
  const ProgramEnd end = run.run_game();

  EXPECT_EQ(end.reason, ProgramEnd::Reason::Normal);
  EXPECT_EQ(run.state.flow, FlowState::Ended);
  const std::vector<std::string>& lines = run.calls.lines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
            (std::vector<std::string>{
                "set_text_screen()",
                "set_text_width(80)",
                "show_key_line()",
                "clear_screen()",
                R"(print_text("THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!",true))",
                "end_program()",
            }));

  const services::Display& display = run.pc.display();
  EXPECT_EQ(display.screen(), services::Screen::Text);
  EXPECT_EQ(display.width(), 80);
  const std::string farewell = "THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!";
  EXPECT_EQ(text_row(display, 1, 80), farewell + std::string(80 - farewell.size(), ' '));
  EXPECT_EQ(display.cell(1, 1).attribute, kBlinkingBlue);
  // show_key_line() is among the last calls, so this describes the screen after the program has
  // ended, not the moment the farewell was printed.
  EXPECT_FALSE(display.key_line_shown());
  EXPECT_EQ(text_row(display, 25, 80), std::string(80, ' '));
  // The farewell stands on row 1 and its line end leads to row 2, so the cursor has gone down one
  // more line by the time the program is over.
  EXPECT_EQ(display.cursor_row(), 3);
  EXPECT_EQ(display.cursor_column(), 1);
}

}  // namespace
}  // namespace game_test
