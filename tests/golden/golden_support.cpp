// Helpers of the golden tests.
#include "golden_support.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace golden {

// Runs a script through the headless host and turns its results into forms that tests can compare:
// parsed or raw trace lines, and pictures held as rows of colour digits. Dumps, live displays and
// lists of expected texts all become the same Picture type, so a screen the game drew can be
// checked directly against one built here.
ScriptRun play(std::string_view script) {
  return hosts::headless::run_script_text(script, "golden");
}

std::vector<json> trace_lines(const ScriptRun& run) {
  std::vector<json> lines;
  std::istringstream in(run.trace);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

std::vector<std::string> raw_lines_between(const ScriptRun& run, std::string_view from_op,
                                           std::string_view to_op, std::size_t start) {
  std::vector<std::string> lines;
  std::istringstream in(run.trace);
  bool inside = false;
  std::size_t index = 0;
  for (std::string line; std::getline(in, line); ++index) {
    if (index < start) continue;
    // The closing op counts only once the opening one has been found, so earlier lines with it are
    // passed over. Without a closing line the result runs to the end of the trace; without an
    // opening line it is empty.
    const std::string op = json::parse(line)["op"];
    if (!inside && op == from_op)
      inside = true;
    else if (inside && op == to_op)
      break;
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Picture::art(int x, int y, int width, int height) const {
  std::vector<std::string> lines;
  for (int row = y; row < y + height; ++row) {
    std::string line;
    for (int column = x; column < x + width; ++column) {
      // The rectangle must lie inside the picture, since at() does no range check.
      const int colour = at(column, row);
      line += colour == 0 ? '.' : static_cast<char>('0' + colour);
    }
    lines.push_back(line);
  }
  return lines;
}

Picture picture_of_dump(const std::string& dump_text) {
  const json dump = json::parse(dump_text);
  Picture picture;
  for (const auto& row : dump.at("pixels")) picture.rows.push_back(row.get<std::string>());
  return picture;
}

Picture picture_of(const services::Display& display) {
  Picture picture;
  for (int y = 0; y < services::Display::kPixelHeight; ++y) {
    std::string row;
    for (int x = 0; x < services::Display::kPixelWidth; ++x) {
      row += static_cast<char>('0' + display.pixel(x, y));
    }
    picture.rows.push_back(row);
  }
  return picture;
}

Picture picture_of_texts(const std::vector<PlacedText>& texts) {
  services::Display display(80);
  display.set_graphics_screen();
  for (const PlacedText& placed : texts) {
    display.move_cursor(placed.row, 1);
    display.print_text(placed.text, false);
  }
  return picture_of(display);
}

std::string first_round_script(const std::vector<StepKey>& keys, std::string_view start_key) {
  // The start key is typed while the prompt rests, and the prompt's next
  // poll takes it; `wait N` counts that poll and N-1 steps, so the key that
  // follows is read by step N.
  std::string script = "idle\nkey N\nidle\nkey " + std::string(start_key) + "\n";
  int step = 0;
  for (const StepKey& key : keys) {
    // Waits are gaps between steps: keys for steps 4 and 9 give `wait 4` and `wait 5`.
    script += "wait " + std::to_string(key.step - step) + "\nkey " + key.key + "\n";
    step = key.step;
  }
  return script;
}

}  // namespace golden
