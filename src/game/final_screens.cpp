// The final score, the replay question and the farewell. Depends on the text
// screen services, poll_key and drain_keys only.
#include "game/final_screens.hpp"

#include "game/waits.hpp"

namespace game {

namespace {
// Blinking blue on the unchanged black background.
constexpr int kWinnerColour = 17;
}  // namespace

void final_score(services::Machine& pc, const GameState& state) {
  pc.set_text_screen();
  pc.clear_screen();
  pc.move_cursor(1, 1);
  // The dashes stand in column 30 so both numbers start in column 31.
  pc.print_text("THE FINAL SCORE IS: PLAYER 1 -", false);
  pc.print_number(state.scores.player1, true);
  pc.print_text("                    PLAYER 2 -", false);
  pc.print_number(state.scores.player2, true);
  pc.set_text_colour(kWinnerColour);
  if (state.scores.player2 == kWinningScore) {
    pc.move_cursor(12, 1);
    pc.print_text("      PLAYER TWO IS THE WINNER!!!", true);
  }
  if (state.scores.player1 == kWinningScore) {
    pc.move_cursor(12, 1);
    pc.print_text("      PLAYER ONE IS THE WINNER!!!", true);
  }
  // Keys pressed during the last crash must not answer the question.
  drain_keys(pc);
  pc.move_cursor(24, 1);
  pc.print_text("      DO YOU WANT TO PLAY AGAIN?", false);
}

ReplayAnswer replay_question(services::Machine& pc, GameState& state) {
  for (;;) {
    state.answer_key = pc.poll_key();
    if (state.answer_key == "Y") return ReplayAnswer::PlayAgain;
    if (state.answer_key == "N") return ReplayAnswer::Leave;
    if (state.answer_key.empty()) pc.rest_between_polls();
  }
}

void exit_sequence(services::Machine& pc) {
  // Already on the text screen, so this keeps the blinking colour.
  pc.set_text_screen();
  pc.set_text_width(80);
  pc.show_key_line();
  pc.clear_screen();
  pc.print_text("THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!", true);
}

}  // namespace game
