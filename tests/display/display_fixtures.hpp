// Helpers shared by the display tests: pictures as ASCII art, rows of text
// as strings, and a snapshot of the whole display state for "this call
// changed nothing" checks. They read the display through its public state
// only, so a fault in the display cannot hide in the helpers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "services/display.hpp"

namespace display_test {

// A display already on the cleared graphics screen.
services::Display graphics_display();

// Pixels x..x+width-1, y..y+height-1 as art: one line per pixel row, each
// ended by '\n'; colour 0 is '.', colours 1..3 their digit.
std::string picture_art(const services::Display& display, int x, int y, int width, int height);

// Art rows joined in the form picture_art returns.
std::string art(std::initializer_list<std::string_view> rows);

// Paints art rows onto the picture with (x, y) at the top left ('.' is 0).
void paint_art(services::Display& display, int x, int y,
               std::initializer_list<std::string_view> rows);

// The 8x8 art a character's glyph must show in its cell on the graphics
// screen: glyph bits as '3', the rest '.', bit 7 leftmost.
std::string glyph_art(char character);

// The characters of text row 1..25, `width` columns, with trailing blanks
// removed so expectations stay short.
std::string row_text(const services::Display& display, int row);

// How many pixels of the whole picture have `colour`.
int count_pixels(const services::Display& display, int colour);

// Everything a host or the game can observe of the display.
struct DisplaySnapshot {
  services::Screen screen;
  int width;
  services::DisplayMode mode;
  int cursor_row;
  int cursor_column;
  services::TextColour text_colour;
  bool key_line_shown;
  bool cursor_visible;
  std::uint64_t revision;
  std::vector<std::uint8_t> pixels;
  std::vector<services::TextCell> cells;
  bool operator==(const DisplaySnapshot&) const = default;
};

DisplaySnapshot snapshot(const services::Display& display);

}  // namespace display_test
