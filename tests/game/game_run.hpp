// What most game tests need: a machine on a scripted host with a recorder,
// a GameState, a way to run the whole game until the program ends, and small
// views of the display to compare against ASCII-art fixtures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "call_recorder.hpp"
#include "game/game_state.hpp"
#include "scripted_host.hpp"
#include "services/display.hpp"
#include "services/machine.hpp"
#include "services/service_error.hpp"

namespace game_test {

struct GameRun {
  ScriptedHost host;
  CallRecorder calls;
  services::Machine pc{host, &calls};
  game::GameState state;

  // Runs game::run_game until the program ends and returns how it ended.
  services::ProgramEnd run_game();
  // Scripts one round's start key and, optionally, a key at a step of play.
  GameRun& round_with_no_key();
  GameRun& round_with_key_at_step(std::uint64_t step, char key_character);
};

// The pixels of the rectangle from (x, y), `width` x `height`, one string a
// row: '.' for colour 0, the digit otherwise.
std::vector<std::string> pixel_rows(const services::Display& display, int x, int y, int width,
                                    int height);

// The characters of a text-screen row, columns 1..`columns`.
std::string text_row(const services::Display& display, int row, int columns);

// A graphics screen showing only the given texts, each written at its row
// from column 1 without a line end (the reference a game screen must equal).
struct PlacedText {
  int row;
  std::string_view text;
};
services::Display graphics_with_texts(const std::vector<PlacedText>& texts);

// "" when both pictures are equal, else the first differing text cell.
std::string first_difference(const services::Display& actual, const services::Display& expected);

}  // namespace game_test
