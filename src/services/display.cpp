// The display's operations, as plain C++ over the picture and cell buffers
// declared in display.hpp. Everything here is integer arithmetic with fixed
// results, so every host and every test sees the same pixels. Depends on the
// font and the standard library only: no SDL, no files, no clock.
//
// Every operation checks all of its arguments before it changes anything, so
// a refused call (ServiceError) leaves the display exactly as it was.
#include "services/display.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "services/font8x8.hpp"
#include "services/service_error.hpp"

namespace services {
namespace {

constexpr std::uint8_t kGlyphColour = 3;
// Rows 1..24 scroll; row 25 (the key line and message row) stays put.
constexpr int kLastScrollingRow = 24;
constexpr int kKeySlotColumns = 8;
constexpr std::size_t kRowCells = Display::kMaxColumns;
constexpr std::size_t kPixelRowBytes = Display::kPixelWidth;
constexpr std::size_t kCellRowBytes = kPixelRowBytes * Display::kCellPixels;

[[noreturn]] void refuse() {
  throw ServiceError(kIllegalFunctionCall);
}

void require(bool condition) {
  if (!condition) refuse();
}

bool is_signed_16(int value) {
  return value >= -32768 && value <= 32767;
}

void require_coordinates(std::initializer_list<int> values) {
  for (int value : values) require(is_signed_16(value));
}

void require_colour(int colour) {
  require(colour >= 0 && colour <= 3);
}

int onto_screen_x(int x) {
  return std::clamp(x, 0, Display::kPixelWidth - 1);
}
int onto_screen_y(int y) {
  return std::clamp(y, 0, Display::kPixelHeight - 1);
}

bool on_screen(int x, int y) {
  return x >= 0 && x < Display::kPixelWidth && y >= 0 && y < Display::kPixelHeight;
}

// Vertical offsets of a circle scaled by 213/256 (about 5/6), rounded half
// up, so a circle looks round on the 320x200 screen's tall pixels. v >= 0.
int circle_scale(int v) {
  return (213 * v + 128) / 256;
}

int sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace

Display::Display(int startup_columns) {
  require(startup_columns == 40 || startup_columns == 80);
  width_ = startup_columns;
  startup_mode_ = startup_columns == 40 ? DisplayMode::Text40 : DisplayMode::Text80;
}

DisplayMode Display::mode() const {
  if (screen_ == Screen::Graphics) return DisplayMode::Graphics;
  return width_ == 40 ? DisplayMode::Text40 : DisplayMode::Text80;
}

// ---- Helpers ----

void Display::enter_screen(Screen screen, int columns) {
  screen_ = screen;
  width_ = columns;
  text_colour_ = TextColour{};
  std::fill(picture_.begin(), picture_.end(), std::uint8_t{0});
  blank_cells(text_colour_.attribute());
  cursor_row_ = 1;
  cursor_column_ = 1;
  if (key_line_shown_) draw_key_line();
  ++revision_;
}

void Display::blank_cells(std::uint8_t attribute) {
  std::fill(cells_.begin(), cells_.end(), TextCell{' ', attribute});
}

void Display::blank_row(int row) {
  if (screen_ == Screen::Text) {
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>((row - 1) * kRowCells);
    std::fill(first, first + static_cast<std::ptrdiff_t>(kRowCells),
              TextCell{' ', text_colour_.attribute()});
  } else {
    const auto first = picture_.begin() + static_cast<std::ptrdiff_t>((row - 1) * kCellRowBytes);
    std::fill(first, first + static_cast<std::ptrdiff_t>(kCellRowBytes), std::uint8_t{0});
  }
}

void Display::scroll_up() {
  if (screen_ == Screen::Text) {
    const auto second_row = cells_.begin() + static_cast<std::ptrdiff_t>(kRowCells);
    const auto past_last =
        cells_.begin() + static_cast<std::ptrdiff_t>(kLastScrollingRow * kRowCells);
    std::copy(second_row, past_last, cells_.begin());
  } else {
    const auto second_row = picture_.begin() + static_cast<std::ptrdiff_t>(kCellRowBytes);
    const auto past_last =
        picture_.begin() + static_cast<std::ptrdiff_t>(kLastScrollingRow * kCellRowBytes);
    std::copy(second_row, past_last, picture_.begin());
  }
  blank_row(kLastScrollingRow);
}

void Display::advance_line() {
  if (cursor_row_ >= kLastScrollingRow) {
    scroll_up();
    cursor_row_ = kLastScrollingRow;
  } else {
    ++cursor_row_;
  }
  cursor_column_ = 1;
}

void Display::put_cell(int row, int column, char character) {
  if (screen_ == Screen::Text) {
    cells_[static_cast<std::size_t>((row - 1) * kMaxColumns + (column - 1))] =
        TextCell{character, text_colour_.attribute()};
    return;
  }
  // The whole 8x8 cell is overwritten: whatever was drawn there before is
  // gone, and the text colour plays no part.
  const Glyph& glyph = glyph_for(static_cast<unsigned char>(character));
  const int left = kCellPixels * (column - 1);
  const int top = kCellPixels * (row - 1);
  for (int dy = 0; dy < kCellPixels; ++dy) {
    const unsigned bits = glyph[static_cast<std::size_t>(dy)];
    std::uint8_t* line = &picture_[static_cast<std::size_t>((top + dy) * kPixelWidth + left)];
    for (int dx = 0; dx < kCellPixels; ++dx) {
      line[dx] = ((bits >> (7 - dx)) & 1U) != 0 ? kGlyphColour : std::uint8_t{0};
    }
  }
}

void Display::write_text(std::string_view text, bool end_line) {
  // A text that does not fit the rest of the row starts on the next one,
  // unless it is already at the start of a row: then it simply wraps.
  const auto columns_left = static_cast<std::size_t>(width_ - cursor_column_ + 1);
  if (text.size() > columns_left && cursor_column_ != 1) advance_line();
  for (char character : text) {
    put_cell(cursor_row_, cursor_column_, character);
    if (cursor_column_ == width_) {
      advance_line();
    } else {
      ++cursor_column_;
    }
  }
  if (end_line) advance_line();
  ++revision_;
}

void Display::draw_key_line() {
  // No labels are ever assigned, so each slot is its digit and 7 blanks.
  const int slots = width_ / kKeySlotColumns;
  for (int slot = 0; slot < slots; ++slot) {
    const char digit = static_cast<char>('0' + (slot + 1) % 10);
    const int first_column = slot * kKeySlotColumns + 1;
    put_cell(kRows, first_column, digit);
    for (int column = first_column + 1; column < first_column + kKeySlotColumns; ++column) {
      put_cell(kRows, column, ' ');
    }
  }
}

void Display::require_graphics() const {
  require(screen_ == Screen::Graphics);
}

// ---- Screen and text operations ----

void Display::set_graphics_screen() {
  if (screen_ == Screen::Graphics) return;
  enter_screen(Screen::Graphics, 40);
}

void Display::set_text_screen() {
  if (screen_ == Screen::Text) return;
  enter_screen(Screen::Text, width_);
}

void Display::set_text_width(int columns) {
  require(columns == 40 || columns == 80);
  if (columns == width_) return;
  // The graphics screen here is 320 wide only; there is no 80-column form.
  require(screen_ == Screen::Text);
  width_ = columns;
  blank_cells(text_colour_.attribute());
  cursor_row_ = 1;
  cursor_column_ = 1;
  if (key_line_shown_) draw_key_line();
  ++revision_;
}

void Display::clear_screen() {
  if (screen_ == Screen::Graphics) {
    std::fill(picture_.begin(), picture_.end(), std::uint8_t{0});
  } else {
    blank_cells(text_colour_.attribute());
  }
  if (key_line_shown_) draw_key_line();
  cursor_row_ = 1;
  cursor_column_ = 1;
  ++revision_;
}

void Display::move_cursor(int row, int column) {
  const int last_row = key_line_shown_ ? kRows - 1 : kRows;
  require(row >= 1 && row <= last_row);
  require(column >= 1 && column <= width_);
  cursor_row_ = row;
  cursor_column_ = column;
  ++revision_;
}

void Display::print_text(std::string_view text, bool end_line) {
  write_text(text, end_line);
}

void Display::print_number(int value, bool end_line) {
  require(is_signed_16(value));
  std::string number_text(1, value < 0 ? '-' : ' ');
  number_text += std::to_string(std::abs(value));
  number_text += ' ';
  write_text(number_text, end_line);
}

void Display::set_text_colour(int colour) {
  require(colour >= 0 && colour <= 31);
  // Only characters written and cells blanked later take it; nothing on the
  // screen changes now, so there is no new revision.
  text_colour_.foreground = colour % 16;
  text_colour_.blink = colour >= 16;
}

void Display::hide_key_line() {
  if (!key_line_shown_) return;
  blank_row(kRows);
  key_line_shown_ = false;
  ++revision_;
}

void Display::show_key_line() {
  if (key_line_shown_) return;
  draw_key_line();
  key_line_shown_ = true;
  ++revision_;
}

// ---- Graphics operations ----

void Display::set_pixel(int x, int y, int colour) {
  require_graphics();
  require_coordinates({x, y});
  require_colour(colour);
  plot_clipped(x, y, static_cast<std::uint8_t>(colour));
  ++revision_;
}

int Display::read_pixel(int x, int y) const {
  require_graphics();
  require_coordinates({x, y});
  return on_screen(x, y) ? pixel(x, y) : -1;
}

void Display::draw_line(int x1, int y1, int x2, int y2, int colour) {
  require_graphics();
  require_coordinates({x1, y1, x2, y2});
  require_colour(colour);
  // The ends are moved onto the screen first, so an end off the screen
  // changes the slope instead of being clipped away.
  x1 = onto_screen_x(x1);
  x2 = onto_screen_x(x2);
  y1 = onto_screen_y(y1);
  y2 = onto_screen_y(y2);
  const int dx = x2 - x1;
  const int dy = y2 - y1;
  const bool major_is_y = std::abs(dy) >= std::abs(dx);
  const int major_distance = major_is_y ? std::abs(dy) : std::abs(dx);
  const int minor_distance = major_is_y ? std::abs(dx) : std::abs(dy);
  const int major_step = major_is_y ? sign(dy) : sign(dx);
  const int minor_step = major_is_y ? sign(dx) : sign(dy);
  const auto ink = static_cast<std::uint8_t>(colour);
  for (int k = 0; k <= major_distance; ++k) {
    // Starting half a step in rounds the minor axis to the nearest pixel;
    // both ends land exactly on the given points.
    const int minor_offset =
        major_distance == 0 ? 0 : (major_distance / 2 + k * minor_distance) / major_distance;
    const int along = k * major_step;
    const int across = minor_offset * minor_step;
    if (major_is_y) {
      plot_clipped(x1 + across, y1 + along, ink);
    } else {
      plot_clipped(x1 + along, y1 + across, ink);
    }
  }
  ++revision_;
}

void Display::fill_box(int x1, int y1, int x2, int y2, int colour) {
  require_graphics();
  require_coordinates({x1, y1, x2, y2});
  require_colour(colour);
  const int left = onto_screen_x(std::min(x1, x2));
  const int right = onto_screen_x(std::max(x1, x2));
  const int top = onto_screen_y(std::min(y1, y2));
  const int bottom = onto_screen_y(std::max(y1, y2));
  for (int y = top; y <= bottom; ++y) {
    const auto line = picture_.begin() + static_cast<std::ptrdiff_t>(y * kPixelWidth);
    std::fill(line + left, line + right + 1, static_cast<std::uint8_t>(colour));
  }
  ++revision_;
}

void Display::flood_fill(int x, int y, int fill_colour, std::optional<int> border_colour) {
  require_graphics();
  require_coordinates({x, y});
  require_colour(fill_colour);
  if (border_colour) require_colour(*border_colour);
  const auto border = static_cast<std::uint8_t>(border_colour.value_or(fill_colour));
  x = onto_screen_x(x);
  y = onto_screen_y(y);
  if (pixel(x, y) == border) return;

  // First the region is found, span by span, marking every pixel it holds;
  // only when the whole region is known is it painted. Marking (rather than
  // testing for the fill colour) keeps a fill whose border differs from its
  // colour from revisiting pixels it has already taken, and finding before
  // painting means an "Out of memory" leaves the picture untouched.
  struct PendingRun {
    std::int16_t y;
    std::int16_t left;
    std::int16_t right;
  };
  // A pending run is a stretch of a row, next to a painted span, that may
  // hold region pixels not yet taken.
  std::array<PendingRun, kFloodFillQueueRuns> queue{};
  std::size_t head = 0;
  std::size_t pending = 0;
  auto push = [&](int row, int left, int right) {
    if (row < 0 || row >= kPixelHeight) return;
    if (pending == queue.size()) throw ServiceError(kOutOfMemory);
    queue[(head + pending) % queue.size()] = {static_cast<std::int16_t>(row),
                                              static_cast<std::int16_t>(left),
                                              static_cast<std::int16_t>(right)};
    ++pending;
  };

  std::vector<std::uint8_t> in_region(picture_.size(), 0);
  auto open = [&](int px, int py) {
    const auto index = static_cast<std::size_t>(py * kPixelWidth + px);
    return picture_[index] != border && in_region[index] == 0;
  };

  push(y, x, x);
  while (pending > 0) {
    const PendingRun run = queue[head];
    head = (head + 1) % queue.size();
    --pending;
    int px = run.left;
    while (px <= run.right) {
      if (!open(px, run.y)) {
        ++px;
        continue;
      }
      int span_left = px;
      while (span_left > 0 && open(span_left - 1, run.y)) --span_left;
      int span_right = px;
      while (span_right < kPixelWidth - 1 && open(span_right + 1, run.y)) ++span_right;
      const auto row_start = static_cast<std::ptrdiff_t>(run.y * kPixelWidth);
      std::fill(in_region.begin() + row_start + span_left,
                in_region.begin() + row_start + span_right + 1, std::uint8_t{1});
      push(run.y - 1, span_left, span_right);
      push(run.y + 1, span_left, span_right);
      px = span_right + 1;
    }
  }

  const auto ink = static_cast<std::uint8_t>(fill_colour);
  for (std::size_t index = 0; index < picture_.size(); ++index) {
    if (in_region[index] != 0) picture_[index] = ink;
  }
  ++revision_;
}

void Display::draw_circle(int centre_x, int centre_y, int radius, int colour) {
  require_graphics();
  require_coordinates({centre_x, centre_y, radius});
  require(radius >= 0);
  require_colour(colour);
  const auto ink = static_cast<std::uint8_t>(colour);
  auto plot_mirrored = [&](int offset_x, int offset_y) {
    plot_clipped(centre_x + offset_x, centre_y + offset_y, ink);
    plot_clipped(centre_x - offset_x, centre_y + offset_y, ink);
    plot_clipped(centre_x + offset_x, centre_y - offset_y, ink);
    plot_clipped(centre_x - offset_x, centre_y - offset_y, ink);
  };
  // An octant walk on a doubled scale: only even X are plotted, at X/2 and
  // Y rounded up by half, so the outline steps in half pixels and stays
  // symmetric. Points off the screen are skipped, never moved onto it.
  int doubled_x = 0;
  int doubled_y = 2 * radius;
  int error = 0;
  while (true) {
    if (doubled_x % 2 == 0) {
      const int x = doubled_x / 2;
      const int y = (doubled_y + 1) / 2;
      plot_mirrored(y, circle_scale(x));
      plot_mirrored(x, circle_scale(y));
      if (doubled_x >= doubled_y) break;
    }
    ++doubled_x;
    error += 2 * doubled_x - 1;
    if (error >= 0) {
      error -= 2 * doubled_y - 1;
      --doubled_y;
    }
  }
  ++revision_;
}

BlockImage Display::capture_block(int x1, int y1, int x2, int y2) const {
  require_graphics();
  require(on_screen(x1, y1) && on_screen(x2, y2));
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  BlockImage image;
  image.width = std::abs(x2 - x1) + 1;
  image.height = std::abs(y2 - y1) + 1;
  image.pixels.reserve(static_cast<std::size_t>(image.width * image.height));
  for (int y = top; y < top + image.height; ++y) {
    const auto line = picture_.begin() + static_cast<std::ptrdiff_t>(y * kPixelWidth + left);
    image.pixels.insert(image.pixels.end(), line, line + image.width);
  }
  return image;
}

void Display::stamp_block(int x, int y, const BlockImage& image) {
  require_graphics();
  require_coordinates({x, y});
  require(image.width >= 0 && image.height >= 0);
  require(image.pixels.size() == static_cast<std::size_t>(image.width * image.height));
  require(x >= 0 && y >= 0 && x + image.width <= kPixelWidth && y + image.height <= kPixelHeight);
  require(std::all_of(image.pixels.begin(), image.pixels.end(),
                      [](std::uint8_t colour) { return colour <= 3; }));
  for (int row = 0; row < image.height; ++row) {
    const auto source = image.pixels.begin() + static_cast<std::ptrdiff_t>(row * image.width);
    std::copy(source, source + image.width,
              picture_.begin() + static_cast<std::ptrdiff_t>((y + row) * kPixelWidth + x));
  }
  ++revision_;
}

// ---- Steps the services use when the program ends ----

void Display::line_end() {
  advance_line();
  ++revision_;
}

void Display::switch_to_mode(DisplayMode mode) {
  if (mode == this->mode()) return;
  switch (mode) {
    case DisplayMode::Graphics:
      enter_screen(Screen::Graphics, 40);
      break;
    case DisplayMode::Text40:
      enter_screen(Screen::Text, 40);
      break;
    case DisplayMode::Text80:
      enter_screen(Screen::Text, 80);
      break;
  }
}

}  // namespace services
