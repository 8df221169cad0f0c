// What the golden tests share: running a key script through the real game
// in-process, reading its trace lines and dumps back as JSON, and pictures
// small enough to compare as ASCII art.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_session.hpp"
#include "services/display.hpp"

namespace golden {

using hosts::headless::ScriptRun;
using nlohmann::json;

// Runs the script (which must parse) through the real game.
ScriptRun play(std::string_view script);

// The trace, one parsed object a line.
std::vector<json> trace_lines(const ScriptRun& run);

// The raw trace lines from the first line whose op is `from_op` (searching
// from line `start`) up to, not including, the next line whose op is
// `to_op`.
std::vector<std::string> raw_lines_between(const ScriptRun& run, std::string_view from_op,
                                           std::string_view to_op, std::size_t start = 0);

// A graphics picture, x 0..319, y 0..199.
struct Picture {
  std::vector<std::string> rows;  // 200 strings of digits
  int at(int x, int y) const {
    return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] - '0';
  }
  // The rectangle as ASCII art: '.' for colour 0, the digit otherwise.
  std::vector<std::string> art(int x, int y, int width, int height) const;
};

Picture picture_of_dump(const std::string& dump_text);
Picture picture_of(const services::Display& display);

// A graphics screen with only these texts, each written from column 1 of its
// row: what a screen of text drawn by the game must look like.
struct PlacedText {
  int row;
  std::string text;
};
Picture picture_of_texts(const std::vector<PlacedText>& texts);

// The script that answers the instructions question with N and starts the
// first round with `start_key`, then types each (step, key) so that the key
// is read by that step of play (steps counted from 1, in rising order).
struct StepKey {
  int step;
  std::string key;
};
std::string first_round_script(const std::vector<StepKey>& keys,
                               std::string_view start_key = "Enter");

}  // namespace golden
