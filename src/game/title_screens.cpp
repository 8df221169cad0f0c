// TitleScreen and InstructionsPage: fixed texts at fixed rows, then a wait
// for a key. Depends only on the text operations of the services and on
// wait_key; the caller decides where the answer leads.
#include "game/title_screens.hpp"

#include <array>

#include "game/waits.hpp"

namespace game {

namespace {

// One row of the instructions page. Row 6 is exactly 40 columns and goes out
// without a line end: writing the last column already moves the cursor on,
// so a line end there would push every later row down by one.
struct PageRow {
  std::string_view text;
  bool end_line;
};

constexpr std::array<PageRow, 23> kInstructionRows{{
    {"        VOXA ZEPRA CYCLES GAME", true},
    {"", true},
    {"The object of the game is to force your", true},
    {"opponent to crash into either an", true},
    {"obstacle, his own trail, or your trail.", true},
    {"You and a friend control a `Zepra Cycle'", false},
    {"which leaves a trail behind it as it", true},
    {"moves. You can win by forcing your", true},
    {"opponent to crash 10 times.", true},
    {"(You get a point every time your", true},
    {" opponent crashes.)", true},
    {"", true},
    {"The player on the left (player 1)", true},
    {"moves his cycle with the A,W,D,Z keys,", true},
    {"and the player on the right (player 2)", true},
    {"uses either the cursor keys on the", true},
    {"numeric keypad, or the number keys ", true},
    {"(4,8,6,2).", true},
    {"Cycle speed is controlled by the Q/E &", true},
    {"7/9 keys.", true},
    {"", true},
    {"Note: The NumLock and CapsLock keys", true},
    {"must be `on'.", true},
}};
static_assert(kInstructionRows[5].text.size() == 40, "row 6 must fill the row exactly");

// The credits say what the game is; each opens with four blanks and must fit
// one 40-column row.
constexpr std::string_view kFirstCredit = "    A LIGHT-CYCLE DUEL FOR TWO PLAYERS";
constexpr std::string_view kSecondCredit = "    ON ONE KEYBOARD: FIRST TO 10 WINS";
static_assert(kFirstCredit.size() <= 40 && kSecondCredit.size() <= 40, "credits fit one row");

}  // namespace

services::KeyString title_screen(services::Machine& pc) {
  pc.move_cursor(2, 1);
  pc.print_text("           VOXA ZEPRA CYCLES", true);
  pc.print_text("", true);
  pc.print_text(kFirstCredit, true);
  pc.print_text(kSecondCredit, true);
  pc.print_text("       VERSION 1,043,539.67", true);
  pc.move_cursor(12, 1);
  pc.print_text("Do you want Instructions?", false);
  return wait_key(pc);
}

bool asks_for_instructions(std::string_view answer) {
  return answer == "Y" || answer == "y";
}

services::KeyString instructions_page(services::Machine& pc) {
  pc.clear_screen();
  for (const PageRow& row : kInstructionRows) pc.print_text(row.text, row.end_line);
  pc.move_cursor(24, 1);
  pc.print_text("      PRESS ANY KEY TO CONTINUE", false);
  return wait_key(pc);
}

}  // namespace game
