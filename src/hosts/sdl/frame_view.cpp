// The display drawn into a frame of CGA colour numbers, and the geometry that
// places that frame in a window. Reads only the display state and the font;
// knows nothing of SDL or time (the blink phase is handed in).
#include "hosts/sdl/frame_view.hpp"

#include <algorithm>

#include "services/font8x8.hpp"

namespace hosts::sdl {

namespace {

using services::Display;

constexpr int kCell = Display::kCellPixels;
// The monitor's 4:3 picture, and the 16:10 of square pixels.
constexpr int kMonitorAspectWidth = 4;
constexpr int kMonitorAspectHeight = 3;
constexpr int kSquareAspectWidth = Display::kPixelWidth;
constexpr int kSquareAspectHeight = Display::kPixelHeight;
// The largest --scale the command line accepts.
constexpr int kMostScale = 16;

constexpr std::uint32_t kCgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

int foreground_of(std::uint8_t attribute) { return attribute & 0x0F; }
int background_of(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
bool blinks(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

bool glyph_has_pixels(char character) {
  const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(character));
  return std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row != 0; });
}

void render_graphics(const Display& display, IndexedFrame& frame) {
  for (int y = 0; y < Display::kPixelHeight; ++y) {
    for (int x = 0; x < Display::kPixelWidth; ++x) {
      frame.colours[static_cast<std::size_t>(y * frame.width + x)] =
          kGraphicsToCga[display.pixel(x, y) & 3];
    }
  }
}

void render_text(const Display& display, BlinkPhase phase, IndexedFrame& frame) {
  const bool cursor_shown = phase.cursor_lit && shows_cursor_mark(display);
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int column = 1; column <= display.width(); ++column) {
      const services::TextCell& cell = display.cell(row, column);
      const auto foreground = static_cast<std::uint8_t>(foreground_of(cell.attribute));
      const auto background = static_cast<std::uint8_t>(background_of(cell.attribute));
      const bool glyph_lit = !blinks(cell.attribute) || phase.text_lit;
      const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(cell.character));
      const bool cursor_here =
          cursor_shown && row == display.cursor_row() && column == display.cursor_column();
      const int left = (column - 1) * kCell;
      const int top = (row - 1) * kCell;
      for (int line = 0; line < kCell; ++line) {
        // The CGA's underline cursor covers scan lines 6 and 7 of the cell.
        const bool cursor_line = cursor_here && line >= 6;
        std::uint8_t* out = &frame.colours[static_cast<std::size_t>((top + line) * frame.width + left)];
        for (int bit = 0; bit < kCell; ++bit) {
          const bool ink = cursor_line || (glyph_lit && (glyph[static_cast<std::size_t>(line)] &
                                                         (0x80 >> bit)) != 0);
          out[bit] = ink ? foreground : background;
        }
      }
    }
  }
}

// The fitted box of aspect aw:ah inside the output, centred.
PictureBox fit_aspect(int output_width, int output_height, int aw, int ah) {
  PictureBox box;
  if (static_cast<long long>(output_width) * ah <= static_cast<long long>(output_height) * aw) {
    box.width = output_width;
    box.height = static_cast<int>((static_cast<long long>(output_width) * ah + aw / 2) / aw);
  } else {
    box.height = output_height;
    box.width = static_cast<int>((static_cast<long long>(output_height) * aw + ah / 2) / ah);
  }
  box.x = (output_width - box.width) / 2;
  box.y = (output_height - box.height) / 2;
  return box;
}

}  // namespace

std::uint32_t cga_rgb(int colour) { return kCgaPalette[colour & 0x0F]; }

void render_frame(const Display& display, BlinkPhase phase, IndexedFrame& frame) {
  const bool eighty = display.screen() == services::Screen::Text && display.width() == 80;
  frame.width = eighty ? 2 * Display::kPixelWidth : Display::kPixelWidth;
  frame.height = Display::kPixelHeight;
  frame.colours.resize(static_cast<std::size_t>(frame.width * frame.height));
  if (display.screen() == services::Screen::Graphics) {
    render_graphics(display, frame);
  } else {
    render_text(display, phase, frame);
  }
}

IndexedFrame render_frame(const Display& display, BlinkPhase phase) {
  IndexedFrame frame;
  render_frame(display, phase, frame);
  return frame;
}

bool shows_blinking_text(const Display& display) {
  if (display.screen() != services::Screen::Text) return false;
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int column = 1; column <= display.width(); ++column) {
      const services::TextCell& cell = display.cell(row, column);
      if (blinks(cell.attribute) && foreground_of(cell.attribute) != background_of(cell.attribute) &&
          glyph_has_pixels(cell.character)) {
        return true;
      }
    }
  }
  return false;
}

bool shows_cursor_mark(const Display& display) {
  return display.screen() == services::Screen::Text && display.cursor_visible();
}

PixelFootprint footprint_for_scale(int scale, ViewShape shape) {
  const int horizontal = std::max(1, scale);
  if (shape.square_pixels) return {horizontal, horizontal};
  // Nearest whole number to 1.2 x horizontal, halves up: (12h + 5) / 10.
  return {horizontal, std::max(1, (12 * horizontal + 5) / 10)};
}

PictureBox fit_picture(int output_width, int output_height, ViewShape shape) {
  if (output_width <= 0 || output_height <= 0) return {};
  if (shape.integer_scale) {
    for (int scale = output_width / Display::kPixelWidth; scale >= 1; --scale) {
      const PixelFootprint footprint = footprint_for_scale(scale, shape);
      const int width = Display::kPixelWidth * footprint.horizontal;
      const int height = Display::kPixelHeight * footprint.vertical;
      if (width <= output_width && height <= output_height) {
        return {(output_width - width) / 2, (output_height - height) / 2, width, height};
      }
    }
  }
  if (shape.square_pixels) {
    return fit_aspect(output_width, output_height, kSquareAspectWidth, kSquareAspectHeight);
  }
  return fit_aspect(output_width, output_height, kMonitorAspectWidth, kMonitorAspectHeight);
}

WindowSize window_size_for_scale(int scale, ViewShape shape) {
  const int n = std::clamp(scale, 1, kMostScale);
  if (shape.integer_scale) {
    const PixelFootprint footprint = footprint_for_scale(n, shape);
    return {Display::kPixelWidth * footprint.horizontal, Display::kPixelHeight * footprint.vertical};
  }
  if (shape.square_pixels) return {Display::kPixelWidth * n, Display::kPixelHeight * n};
  // 320x240 is the 4:3 picture of the 320x200 screen at scale 1.
  return {Display::kPixelWidth * n, Display::kPixelWidth * kMonitorAspectHeight / kMonitorAspectWidth * n};
}

int scale_fitting_desktop(int preferred, int desktop_width, int desktop_height, ViewShape shape) {
  int scale = std::clamp(preferred, 1, kMostScale);
  if (desktop_width <= 0 || desktop_height <= 0) return scale;
  while (scale > 1) {
    const WindowSize size = window_size_for_scale(scale, shape);
    if (size.width <= desktop_width && size.height <= desktop_height) break;
    --scale;
  }
  return scale;
}

}  // namespace hosts::sdl
