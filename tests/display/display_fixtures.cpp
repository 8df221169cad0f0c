// Helpers shared by the display tests; see display_fixtures.hpp.
#include "display_fixtures.hpp"

#include "services/font8x8.hpp"

namespace display_test {

using services::Display;

// The mode switch comes before the clear, so the clear works on the graphics screen. Pixel counts
// in the tests rely on the picture starting at colour 0 throughout.
Display graphics_display() {
  Display display(80);
  display.set_graphics_screen();
  display.clear_screen();
  return display;
}

std::string picture_art(const Display& display, int x, int y, int width, int height) {
  std::string out;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      const int colour = display.pixel(column, row);
      out += colour == 0 ? '.' : static_cast<char>('0' + colour);
    }
    out += '\n';
  }
  return out;
}

std::string art(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (std::string_view row : rows) {
    out += row;
    out += '\n';
  }
  return out;
}

void paint_art(Display& display, int x, int y, std::initializer_list<std::string_view> rows) {
  int row_y = y;
  for (std::string_view row : rows) {
    // Rows may differ in length: pixels to the right of a short row keep their colour.
    for (std::size_t i = 0; i < row.size(); ++i) {
      // '.' paints colour 0 over what was there instead of skipping the pixel; '2' - '0' gives 2.
      const int colour = row[i] == '.' ? 0 : row[i] - '0';
      display.set_pixel(x + static_cast<int>(i), row_y, colour);
    }
    ++row_y;
  }
}

std::string glyph_art(char character) {
  // char may be signed, so a code above 127 could turn negative without this cast.
  const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(character));
  std::string out;
  for (std::uint8_t bits : glyph) {
    // Shifting from bit 7 down writes the leftmost pixel first: 0x18 becomes "...33...".
    for (int bit = 7; bit >= 0; --bit) out += ((bits >> bit) & 1) != 0 ? '3' : '.';
    out += '\n';
  }
  return out;
}

std::string row_text(const Display& display, int row) {
  std::string out;
  for (int column = 1; column <= display.width(); ++column) {
    out += display.cell(row, column).character;
  }
  // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

int count_pixels(const Display& display, int colour) {
  int count = 0;
  for (int y = 0; y < Display::kPixelHeight; ++y) {
    for (int x = 0; x < Display::kPixelWidth; ++x) count += display.pixel(x, y) == colour;
  }
  return count;
}

DisplaySnapshot snapshot(const Display& display) {
  // Values are matched to the struct's members by position, so the two orders must change
  // together; the two empty vectors are filled below.
  DisplaySnapshot shot{display.screen(),
                       display.width(),
                       display.mode(),
                       display.cursor_row(),
                       display.cursor_column(),
                       display.text_colour(),
                       display.key_line_shown(),
                       display.cursor_visible(),
                       display.revision(),
                       {},
                       {}};
  for (int y = 0; y < Display::kPixelHeight; ++y) {
    for (int x = 0; x < Display::kPixelWidth; ++x) shot.pixels.push_back(display.pixel(x, y));
  }
  for (int row = 1; row <= Display::kRows; ++row) {
    // Runs to kMaxColumns, not width(), so cells beyond a narrower text width are compared as
    // well.
    for (int column = 1; column <= Display::kMaxColumns; ++column) {
      shot.cells.push_back(display.cell(row, column));
    }
  }
  return shot;
}

}  // namespace display_test
