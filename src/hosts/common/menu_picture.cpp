// The menu's pixels: a box in the middle of the screen, its title, lines
// and the keys that work there.
#include "hosts/common/menu_picture.hpp"

#include <algorithm>
#include <string>

#include "services/font8x8.hpp"

namespace hosts::common {

namespace {

// Cells times 40 columns and 25 rows make the 320x200 screen that the rest of the drawing counts
// in.
constexpr int kCell = 8;
constexpr int kScreenColumns = 40;
constexpr int kScreenRows = 25;

// Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 1, 2, 3 becomes 0x010203.
std::uint32_t packed(const Rgb& rgb) {
  return (std::uint32_t{rgb.red} << 16) | (std::uint32_t{rgb.green} << 8) | rgb.blue;
}

// The game's four graphics colours.
const std::uint32_t kBlack = packed(kGraphicsPalette[0]);
const std::uint32_t kCyan = packed(kGraphicsPalette[1]);
const std::uint32_t kMagenta = packed(kGraphicsPalette[2]);
const std::uint32_t kWhite = packed(kGraphicsPalette[3]);

// A pixel of a frame of the host's own, or of rows someone else keeps.
std::uint32_t& pixel_at(RgbFrame& frame, int row, int column) {
  return frame.pixels[static_cast<std::size_t>(row * frame.width + column)];
}
// The stride counts pixels, not bytes, and may be larger than the width.
std::uint32_t& pixel_at(const RgbPixels& rows, int row, int column) {
  return rows.pixels[static_cast<std::size_t>(row) * rows.stride + column];
}
template <typename Change>
void each_pixel(RgbFrame& frame, Change change) {
  for (std::uint32_t& pixel : frame.pixels) change(pixel);
}
// Goes row by row so that the pixels between the width and the stride are left as they are.
template <typename Change>
void each_pixel(const RgbPixels& rows, Change change) {
  for (int row = 0; row < rows.height; ++row) {
    for (int column = 0; column < rows.width; ++column) change(pixel_at(rows, row, column));
  }
}

// Draws on the frame in screen pixels of the 320x200 screen.
template <typename Surface>
class ScreenPen {
 public:
  // Frame pixels per screen pixel across: 1 for a width of 320, 2 for 640. A narrower frame would
  // give 0 and draw nothing, which draw_menu() rules out beforehand.
  explicit ScreenPen(Surface& frame) : frame_(frame), wide_(frame.width / 320) {}

  // Only the horizontal measures are scaled; at a width of 640, x 10 with width 1 covers columns
  // 20 and 21. Parts outside the frame are clipped, so callers may pass negative positions.
  void fill(int x, int y, int width, int height, std::uint32_t colour) {
    for (int row = std::max(0, y); row < std::min(frame_.height, y + height); ++row) {
      for (int column = std::max(0, x * wide_);
           column < std::min(frame_.width, (x + width) * wide_); ++column) {
        pixel_at(frame_, row, column) = colour;
      }
    }
  }

  void text(int column, int row, const std::string& text, std::uint32_t ink) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(text[i]));
      for (int y = 0; y < kCell; ++y) {
        for (int bit = 0; bit < kCell; ++bit) {
          // The highest bit is the leftmost pixel. Clear bits are skipped, so the background shows
          // between the strokes.
          if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> bit)) == 0) continue;
          fill((column + static_cast<int>(i)) * kCell + bit, row * kCell + y, 1, 1, ink);
        }
      }
    }
  }

  // Every pixel at a third of its brightness: the held game behind the menu.
  void dim() {
    // Each channel is divided apart so that none spills into the next: 0x55FF55 becomes 0x1C551C.
    each_pixel(frame_, [](std::uint32_t& pixel) {
      pixel =
          ((pixel >> 16 & 0xFF) / 3) << 16 | ((pixel >> 8 & 0xFF) / 3) << 8 | (pixel & 0xFF) / 3;
    });
  }

 private:
  Surface& frame_;
  int wide_;
};

// An odd cell left over goes to the right: 7 characters in 24 columns start at 8. Text longer than
// the width gives a negative start, which fill() clips.
int centred(int width, std::size_t length) {
  return (width - static_cast<int>(length)) / 2;
}

}  // namespace

MenuBox menu_box(const MenuView& view) {
  std::size_t longest = std::max(view.title.size(), view.hint.size());
  for (const MenuLine& line : view.lines) longest = std::max(longest, line.text.size());
  MenuBox box;
  // The 4 leaves two cells on each side. A longest text of 30 gives 34 columns starting at column
  // 3, and eight lines give 14 rows starting at row 5, with the first line on row 8.
  box.columns = std::min<int>(kScreenColumns, static_cast<int>(longest) + 4);
  // Title, a blank row, the lines, a blank row, the hint, and a border row
  // above and below.
  box.rows = std::min<int>(kScreenRows, static_cast<int>(view.lines.size()) + 6);
  box.column = (kScreenColumns - box.columns) / 2;
  box.row = (kScreenRows - box.rows) / 2;
  box.first_line_row = box.row + 3;
  return box;
}

namespace {

// Draws back to front: the dimming must come before the box, or the menu itself would be darkened,
// and text goes on after the fill beneath it.
template <typename Surface>
void draw_on(const MenuView& view, Surface& frame) {
  ScreenPen<Surface> pen(frame);
  pen.dim();
  const MenuBox box = menu_box(view);
  const int x = box.column * kCell;
  const int y = box.row * kCell;
  const int width = box.columns * kCell;
  const int height = box.rows * kCell;
  pen.fill(x, y, width, height, kBlack);
  // A border of two screen pixels, four from the edge of the box.
  pen.fill(x + 2, y + 2, width - 4, 2, kCyan);
  pen.fill(x + 2, y + height - 4, width - 4, 2, kCyan);
  pen.fill(x + 2, y + 2, 2, height - 4, kCyan);
  pen.fill(x + width - 4, y + 2, 2, height - 4, kCyan);
  pen.text(box.column + centred(box.columns, view.title.size()), box.row + 1, view.title, kMagenta);
  for (std::size_t i = 0; i < view.lines.size(); ++i) {
    const MenuLine& line = view.lines[i];
    const int row = box.first_line_row + static_cast<int>(i);
    if (row >= box.row + box.rows - 1) break;
    if (line.selected) {
      // The bar is inset by 6 so that it stays clear of the side borders, which take pixels 2 and
      // 3.
      pen.fill(x + 6, row * kCell, width - 12, kCell, kCyan);
      pen.text(box.column + 2, row, line.text, kBlack);
    } else {
      pen.text(box.column + 2, row, line.text, line.selectable ? kWhite : kMagenta);
    }
  }
  pen.text(box.column + centred(box.columns, view.hint.size()), box.row + box.rows - 2, view.hint,
           kCyan);
}

}  // namespace

void draw_menu(const MenuView& view, RgbFrame& frame) {
  if (frame.width < 320 || frame.height < 200) return;
  draw_on(view, frame);
}

void draw_menu(const MenuView& view, const RgbPixels& frame) {
  // Rows closer together than their width would overlap in memory, so such a frame is left
  // untouched.
  if (frame.width < 320 || frame.height < 200 || frame.stride < frame.width) return;
  draw_on(view, frame);
}

std::optional<int> menu_line_at(const MenuView& view, double x, double y) {
  const MenuBox box = menu_box(view);
  if (x < box.column * kCell || x >= (box.column + box.columns) * kCell || y < 0) {
    return std::nullopt;
  }
  const int row = static_cast<int>(y) / kCell;
  const int line = row - box.first_line_row;
  if (line < 0 || line >= static_cast<int>(view.lines.size())) return std::nullopt;
  return line;
}

}  // namespace hosts::common
