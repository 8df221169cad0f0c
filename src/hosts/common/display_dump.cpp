// JSON dump of the display state, one picture row or text row a line.
#include "hosts/common/display_dump.hpp"

#include "hosts/common/json_text.hpp"

namespace hosts::common {

namespace {

using services::Display;

// Closes the object's member list, so its last bracket takes no comma; a member added to the dump
// later belongs before it.
void append_pixels(const Display& display, std::string& out) {
  out += "  \"pixels\": [\n";
  for (int y = 0; y < Display::kPixelHeight; ++y) {
    out += "    \"";
    for (int x = 0; x < Display::kPixelWidth; ++x) {
      // One character per pixel: colour 3 becomes '3'. The strings keep their fixed length only
      // while a pixel value is a single digit.
      out += static_cast<char>('0' + display.pixel(x, y));
    }
    out += y + 1 < Display::kPixelHeight ? "\",\n" : "\"\n";
  }
  out += "  ]\n";
}

// Both arrays are walked from row 1 and column 1, as Display counts them, so the same place in
// each is the same cell.
void append_text(const Display& display, std::string& out) {
  const int width = display.width();
  out += "  \"rows\": [\n";
  for (int row = 1; row <= Display::kRows; ++row) {
    std::string text;
    for (int column = 1; column <= width; ++column) text += display.cell(row, column).character;
    // Cell text goes through json_string, unlike the pixel digits, because a cell may hold a quote
    // or a backslash.
    out += "    " + json_string(text) + (row < Display::kRows ? ",\n" : "\n");
  }
  out += "  ],\n";
  out += "  \"attributes\": [\n";
  for (int row = 1; row <= Display::kRows; ++row) {
    out += "    [";
    for (int column = 1; column <= width; ++column) {
      if (column > 1) out += ',';
      out += std::to_string(display.cell(row, column).attribute);
    }
    out += row < Display::kRows ? "],\n" : "]\n";
  }
  out += "  ]\n";
}

}  // namespace

std::string display_dump_json(const Display& display) {
  const bool graphics = display.screen() == services::Screen::Graphics;
  const services::TextColour colour = display.text_colour();
  std::string out = "{\n";
  out += "  \"screen\": " + json_string(graphics ? "graphics" : "text") + ",\n";
  out += "  \"width\": " + std::to_string(display.width()) + ",\n";
  out += "  \"cursor\": [" + std::to_string(display.cursor_row()) + ", " +
         std::to_string(display.cursor_column()) + "],\n";
  // The std::string is needed: a literal plus the chosen "true" or "false" would add two pointers,
  // which does not compile.
  out += std::string("  \"key_line\": ") + (display.key_line_shown() ? "true" : "false") + ",\n";
  out += "  \"text_colour\": [" + std::to_string(colour.foreground) + ", " +
         std::to_string(colour.background) + ", " + (colour.blink ? "true" : "false") + "],\n";
  if (graphics) {
    append_pixels(display, out);
  } else {
    append_text(display, out);
  }
  out += "}\n";
  return out;
}

}  // namespace hosts::common
