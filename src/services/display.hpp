// The emulated CGA display: a 320x200 four-colour graphics screen with a
// 40x25 grid of 8x8 character cells, and a 40- or 80-column colour text
// screen, plus cursor, text colour and the function-key line. Every drawing
// operation is plain deterministic C++ over these buffers, so every host shows
// the same pixels. A host reads this state; only the machine changes it.
//
// Rows and columns count from 1; pixels from (0, 0) at the top left.
// Out-of-range calls throw ServiceError (kIllegalFunctionCall); a flood fill
// that outgrows its queue throws ServiceError (kOutOfMemory).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace services {

enum class Screen { Graphics, Text };

// The adapter modes the game can be in: 40- and 80-column text with the
// colour burst off (modes 0 and 2) and 320x200 four-colour graphics (mode 4).
enum class DisplayMode { Text40 = 0, Text80 = 2, Graphics = 4 };

struct TextColour {
  int foreground = 7;  // 0..15
  int background = 0;  // 0..7
  bool blink = false;
  // blink*128 + background*16 + foreground
  std::uint8_t attribute() const {
    return static_cast<std::uint8_t>((blink ? 128 : 0) + background * 16 + foreground);
  }
  bool operator==(const TextColour&) const = default;
};

struct TextCell {
  char character = ' ';
  std::uint8_t attribute = 0x07;  // blink*128 + background*16 + foreground
  bool operator==(const TextCell&) const = default;
};

// A copy of a screen rectangle: width x height colours, row by row.
struct BlockImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

class Display {
 public:
  static constexpr int kPixelWidth = 320;
  static constexpr int kPixelHeight = 200;
  static constexpr int kRows = 25;
  static constexpr int kMaxColumns = 80;
  static constexpr int kCellPixels = 8;
  // Pending runs the flood fill may hold before it gives up ("Out of memory").
  static constexpr std::size_t kFloodFillQueueRuns = 256;

  // Starts on a cleared text screen of `startup_columns` (40 or 80) columns,
  // which is also the start-up mode that end_program restores.
  explicit Display(int startup_columns = 80);

  // ---- State, as hosts and tests read it ----
  Screen screen() const { return screen_; }
  int width() const { return width_; }  // text columns; 40 on the graphics screen
  DisplayMode mode() const;
  DisplayMode startup_mode() const { return startup_mode_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  TextColour text_colour() const { return text_colour_; }
  bool key_line_shown() const { return key_line_shown_; }
  // The blinking text-mode cursor mark; hidden from start-up until the end.
  bool cursor_visible() const { return cursor_visible_; }
  // Graphics picture colour 0..3 (x 0..319, y 0..199, unchecked).
  std::uint8_t pixel(int x, int y) const {
    return picture_[static_cast<std::size_t>(y * kPixelWidth + x)];
  }
  // Text cell at row 1..25, column 1..width (unchecked).
  const TextCell& cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * kMaxColumns + (column - 1))];
  }
  // Goes up by at least one whenever anything visible changes, so a host can
  // present a picture only when there is something new.
  std::uint64_t revision() const { return revision_; }

  // ---- Screen and text operations ----
  void set_graphics_screen();
  void set_text_screen();
  void set_text_width(int columns);
  void clear_screen();
  void move_cursor(int row, int column);
  void print_text(std::string_view text, bool end_line);
  void print_number(int value, bool end_line);
  void set_text_colour(int colour);
  void hide_key_line();
  void show_key_line();

  // ---- Graphics operations (graphics screen only) ----
  void set_pixel(int x, int y, int colour);
  int read_pixel(int x, int y) const;  // 0..3, or -1 off the screen
  void draw_line(int x1, int y1, int x2, int y2, int colour);
  void fill_box(int x1, int y1, int x2, int y2, int colour);
  void flood_fill(int x, int y, int fill_colour, std::optional<int> border_colour = std::nullopt);
  void draw_circle(int centre_x, int centre_y, int radius, int colour);
  BlockImage capture_block(int x1, int y1, int x2, int y2) const;
  void stamp_block(int x, int y, const BlockImage& image);

  // ---- Steps the services use when the program ends ----
  // One line end at the cursor, by the writing rules (scrolls at the bottom).
  void line_end();
  // Switches to `mode` (clearing the screen, cursor to 1,1) when it is not
  // the current one.
  void switch_to_mode(DisplayMode mode);
  void show_cursor_mark() {
    cursor_visible_ = true;
    ++revision_;
  }

 private:
  // Enters `screen` at `columns`, as a mode set does: both buffers blank,
  // text colour back to grey on black, cursor at (1, 1), key line redrawn.
  void enter_screen(Screen screen, int columns);
  // Blanks every text cell, all 80 columns of all 25 rows, to `attribute`.
  void blank_cells(std::uint8_t attribute);
  // Blanks text row 1..25: cells in the text colour, or its 8 pixel rows to 0.
  void blank_row(int row);
  // Rows 1..24 move up one row; row 24 is blanked. Row 25 never moves.
  void scroll_up();
  // The cursor's move to the next line, without counting a revision.
  void advance_line();
  // The writing rules for one text: fit rule, then character by character.
  void write_text(std::string_view text, bool end_line);
  // One character into the cell at (row, column), in the current colours;
  // the cursor does not move.
  void put_cell(int row, int column, char character);
  // Draws the key line's slots on row 25 at the current width.
  void draw_key_line();
  // Throws Illegal function call unless the graphics screen is current.
  void require_graphics() const;
  // Plots one pixel if it is on the screen; skipped otherwise.
  void plot_clipped(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kPixelWidth && y >= 0 && y < kPixelHeight) {
      picture_[static_cast<std::size_t>(y * kPixelWidth + x)] = colour;
    }
  }

  Screen screen_ = Screen::Text;
  int width_ = 80;
  DisplayMode startup_mode_ = DisplayMode::Text80;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  TextColour text_colour_{};
  bool key_line_shown_ = false;
  bool cursor_visible_ = false;
  std::uint64_t revision_ = 0;
  std::vector<std::uint8_t> picture_ =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kPixelWidth * kPixelHeight), 0);
  std::vector<TextCell> cells_ =
      std::vector<TextCell>(static_cast<std::size_t>(kRows * kMaxColumns));
};

}  // namespace services
