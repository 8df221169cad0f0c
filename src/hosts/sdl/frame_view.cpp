// The geometry that places the picture in a window, and what of the screen
// blinks or shows. Reads only the display state and the font; knows nothing
// of SDL or time.
#include "hosts/sdl/frame_view.hpp"

#include <algorithm>

#include "services/font8x8.hpp"

namespace hosts::sdl {

namespace {

using services::Display;

// The monitor's 4:3 picture, and the 16:10 of square pixels.
constexpr int kMonitorAspectWidth = 4;
constexpr int kMonitorAspectHeight = 3;
constexpr int kSquareAspectWidth = Display::kPixelWidth;
constexpr int kSquareAspectHeight = Display::kPixelHeight;
// The largest --scale the command line accepts.
constexpr int kMostScale = 16;

// The low four bits, 0 to 15: attribute 0x9E is foreground 14 on background 1, blinking.
int foreground_of(std::uint8_t attribute) {
  return attribute & 0x0F;
}
// Three bits only, 0 to 7, because the top bit of the attribute is the blink.
int background_of(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
bool blinks(std::uint8_t attribute) {
  return (attribute & 0x80) != 0;
}

bool glyph_has_pixels(char character) {
  const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(character));
  return std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row != 0; });
}

// The fitted box of aspect aw:ah inside the output, centred.
PictureBox fit_aspect(int output_width, int output_height, int aw, int ah) {
  PictureBox box;
  // Cross-multiplied in 64 bits, so the comparison neither rounds nor overflows. For 1000x600 at
  // 4:3, 3000 is more than 2400, so the height rules: the box is 800x600 with x at 100.
  if (static_cast<long long>(output_width) * ah <= static_cast<long long>(output_height) * aw) {
    box.width = output_width;
    // Half the divisor is added to round to the nearest pixel: a width of 101 at 4:3 gives (303 +
    // 2) / 4 = 76.
    box.height = static_cast<int>((static_cast<long long>(output_width) * ah + aw / 2) / aw);
  } else {
    box.height = output_height;
    box.width = static_cast<int>((static_cast<long long>(output_height) * aw + ah / 2) / ah);
  }
  // When the space left over is odd, the spare pixel falls to the right, and likewise below.
  box.x = (output_width - box.width) / 2;
  box.y = (output_height - box.height) / 2;
  return box;
}

}  // namespace

bool shows_blinking_text(const Display& display) {
  if (display.screen() != services::Screen::Text) return false;
  // Text cells are counted from 1, while pixels are counted from 0.
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int column = 1; column <= display.width(); ++column) {
      const services::TextCell& cell = display.cell(row, column);
      if (blinks(cell.attribute) &&
          foreground_of(cell.attribute) != background_of(cell.attribute) &&
          glyph_has_pixels(cell.character)) {
        return true;
      }
    }
  }
  return false;
}

bool shows_anything(const Display& display) {
  if (display.screen() == services::Screen::Graphics) {
    for (int y = 0; y < Display::kPixelHeight; ++y) {
      for (int x = 0; x < Display::kPixelWidth; ++x) {
        if (display.pixel(x, y) != 0) return true;
      }
    }
    return false;
  }
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int column = 1; column <= display.width(); ++column) {
      const services::TextCell& cell = display.cell(row, column);
      const int background = background_of(cell.attribute);
      // Past this line the background is black, so a cell can show only through a glyph in another
      // colour.
      if (background != 0) return true;
      if (foreground_of(cell.attribute) != background && glyph_has_pixels(cell.character))
        return true;
    }
  }
  return false;
}

bool shows_cursor_mark(const Display& display) {
  return display.screen() == services::Screen::Text && display.cursor_visible();
}

PixelFootprint footprint_for_scale(int scale, ViewShape shape) {
  // A scale of zero or less is taken as 1, so a footprint is never empty.
  const int horizontal = std::max(1, scale);
  if (shape.square_pixels) return {horizontal, horizontal};
  // Nearest whole number to 1.2 x horizontal, halves up: (12h + 5) / 10.
  return {horizontal, std::max(1, (12 * horizontal + 5) / 10)};
}

PictureBox fit_picture(int output_width, int output_height, ViewShape shape) {
  if (output_width <= 0 || output_height <= 0) return {};
  if (shape.integer_scale) {
    // Starts at the largest scale the width allows and steps down until the height fits too. In
    // 1000x700 on the 4:3 shape, scale 3 would be 960x800, too high, so scale 2 gives 640x400 at
    // (180, 150). A window narrower than 320 starts at 0 and skips the loop.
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

ViewLayout lay_out_view(int output_width, int output_height, ViewShape shape, int note_columns) {
  ViewLayout layout;
  layout.picture = fit_picture(output_width, output_height, shape);
  if (note_columns <= 0) return layout;
  constexpr int kGlyphPixels = 8;
  constexpr int kStripGlyphPixels = 12;  // the glyph and two pixels above and below
  constexpr int kLargestNoteScale = 3;
  // 720 pixels of height give 3, and anything under 480 gives 1; the loop below then lowers it
  // until the line fits across.
  int scale = std::clamp(output_height / 240, 1, kLargestNoteScale);
  while (scale > 1 && note_columns * kGlyphPixels * scale > output_width) --scale;
  const int strip = kStripGlyphPixels * scale;
  if (output_height < 2 * strip) return layout;
  const int bar_below = output_height - (layout.picture.y + layout.picture.height);
  // The picture is fitted again in the height above the strip only when its own bar is too low. At
  // 640x480 the note scale is 2 and the strip 24 high; the picture filled the window, so it
  // becomes 608x456 with x at 16.
  if (bar_below < strip) layout.picture = fit_picture(output_width, output_height - strip, shape);
  const int width = note_columns * kGlyphPixels * scale;
  // Starting two glyph pixels into the strip centres the 8-pixel line in its 12.
  layout.note = {(output_width - width) / 2, output_height - strip + 2 * scale, width,
                 kGlyphPixels * scale};
  layout.note_scale = scale;
  return layout;
}

WindowSize window_size_for_scale(int scale, ViewShape shape) {
  const int n = std::clamp(scale, 1, kMostScale);
  // The footprint's rounding makes this differ from the plain 4:3 size: scale 3 is 960x800 here,
  // not 960x720.
  if (shape.integer_scale) {
    const PixelFootprint footprint = footprint_for_scale(n, shape);
    return {Display::kPixelWidth * footprint.horizontal,
            Display::kPixelHeight * footprint.vertical};
  }
  if (shape.square_pixels) return {Display::kPixelWidth * n, Display::kPixelHeight * n};
  // 320x240 is the 4:3 picture of the 320x200 screen at scale 1.
  return {Display::kPixelWidth * n,
          Display::kPixelWidth * kMonitorAspectHeight / kMonitorAspectWidth * n};
}

int scale_fitting_desktop(int preferred, int desktop_width, int desktop_height, ViewShape shape) {
  int scale = std::clamp(preferred, 1, kMostScale);
  if (desktop_width <= 0 || desktop_height <= 0) return scale;
  // Scale 1 is accepted without a test, so a tiny desktop still gets a window. On 1366x768 at 4:3,
  // a preferred 4 needs 1280x960 and is refused, while 3 needs 960x720 and fits.
  while (scale > 1) {
    const WindowSize size = window_size_for_scale(scale, shape);
    if (size.width <= desktop_width && size.height <= desktop_height) break;
    --scale;
  }
  return scale;
}

}  // namespace hosts::sdl
