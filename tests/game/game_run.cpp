// Helpers shared by the game tests.
#include "game_run.hpp"

#include "game/game.hpp"

namespace game_test {

// Runs the scripted game and turns the display into plain strings that tests can compare. The
// ProgramEnd that finishes a run is caught and handed back as a value, while other exceptions pass
// through to the test. The round helpers only add to the host's script, so they must be called
// before run_game() and in playing order.
services::ProgramEnd GameRun::run_game() {
  try {
    game::run_game(pc, state);
  } catch (const services::ProgramEnd& end) {
    return end;
  }
}

GameRun& GameRun::round_with_no_key() {
  host.when_waiting(key(' '));
  return *this;
}

GameRun& GameRun::round_with_key_at_step(std::uint64_t step, char key_character) {
  host.when_waiting(key(' '));
  // The step is given as a number of polls, which fits because play polls the keyboard once a
  // step.
  host.after_polls(step, key(key_character));
  return *this;
}

std::vector<std::string> pixel_rows(const services::Display& display, int x, int y, int width,
                                    int height) {
  std::vector<std::string> rows;
  for (int row = y; row < y + height; ++row) {
    std::string line;
    for (int column = x; column < x + width; ++column) {
      const int colour = display.pixel(column, row);
      line += colour == 0 ? '.' : static_cast<char>('0' + colour);
    }
    rows.push_back(line);
  }
  return rows;
}

std::string text_row(const services::Display& display, int row, int columns) {
  std::string line;
  // Text cells count from 1, unlike pixels, which count from 0.
  for (int column = 1; column <= columns; ++column) line += display.cell(row, column).character;
  return line;
}

services::Display graphics_with_texts(const std::vector<PlacedText>& texts) {
  services::Display display;
  display.set_graphics_screen();
  for (const PlacedText& placed : texts) {
    display.move_cursor(placed.row, 1);
    display.print_text(placed.text, false);
  }
  return display;
}

std::string first_difference(const services::Display& actual, const services::Display& expected) {
  for (int y = 0; y < services::Display::kPixelHeight; ++y) {
    for (int x = 0; x < services::Display::kPixelWidth; ++x) {
      if (actual.pixel(x, y) != expected.pixel(x, y)) {
        // A text cell is 8 by 8 pixels, so pixel (17,9) is reported as row 9 / 8 + 1 = 2, column
        // 17 / 8 + 1 = 3.
        return "text row " + std::to_string(y / 8 + 1) + ", column " + std::to_string(x / 8 + 1) +
               " (pixel " + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

}  // namespace game_test
