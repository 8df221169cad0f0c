// Rendering of the display state into frames of palette indices or RGB.
#include "hosts/common/screen_render.hpp"

#include "services/font8x8.hpp"

namespace hosts::common {

namespace {

using services::Display;

// Draws a Display into palette indices and, for RGB, looks each index up in the frame's palette.
// render_indexed chooses the graphics or the text path by the display's current screen, and the
// RGB versions all go through it, so a change to the drawing reaches them too. No state is kept
// between calls. frame_size works out the same dimensions without drawing and must be changed
// together with the two drawing functions.
constexpr int kCell = Display::kCellPixels;
constexpr int kCursorFirstScanLine = 6;

// The pixel values are stored as they come and later index kGraphicsPalette, so they must stay
// within 0 to 3. The palette is a span over that constant, not a copy.
void render_graphics(const Display& display, IndexedFrame& frame) {
  frame.width = Display::kPixelWidth;
  frame.height = Display::kPixelHeight;
  frame.palette = kGraphicsPalette;
  // Resizing keeps the vector's capacity, and the loops overwrite every entry, so nothing of an
  // earlier frame shows through.
  frame.indices.resize(static_cast<std::size_t>(frame.width * frame.height));
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      frame.indices[static_cast<std::size_t>(y * frame.width + x)] = display.pixel(x, y);
    }
  }
}

void render_text(const Display& display, IndexedFrame& frame, const RenderOptions& options) {
  const int columns = display.width();
  frame.width = columns * kCell;
  frame.height = Display::kRows * kCell;
  frame.palette = kTextPalette;
  frame.indices.resize(static_cast<std::size_t>(frame.width * frame.height));
  const bool show_cursor = options.cursor_mark && display.cursor_visible();
  // Display rows and columns count from 1, frame pixels from 0; hence the subtractions below.
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const services::TextCell& cell = display.cell(row, column);
      // The attribute holds the foreground in bits 0 to 3, the background in bits 4 to 6 and
      // blinking in bit 7. For 0x9E that is foreground 14, background 1, blinking.
      const auto foreground = static_cast<std::uint8_t>(cell.attribute & 0x0F);
      const auto background = static_cast<std::uint8_t>((cell.attribute >> 4) & 0x07);
      const bool blinking = (cell.attribute & 0x80) != 0;
      const bool glyph_shown = !blinking || options.blink_visible;
      const bool cursor_here =
          show_cursor && row == display.cursor_row() && column == display.cursor_column();
      // Where char is signed, codes from 128 up would be negative without this cast.
      const services::Glyph& glyph =
          services::glyph_for(static_cast<unsigned char>(cell.character));
      for (int line = 0; line < kCell; ++line) {
        const bool underline = cursor_here && line >= kCursorFirstScanLine;
        const int y = (row - 1) * kCell + line;
        for (int bit = 0; bit < kCell; ++bit) {
          // The glyph's highest bit is its leftmost pixel. The underline is tested apart from
          // glyph_shown, so the cursor mark stays while blinking text is hidden. In column 3, bit
          // 2 lands at x = 18.
          const bool ink = underline || (glyph_shown && (glyph[line] & (0x80 >> bit)) != 0);
          const int x = (column - 1) * kCell + bit;
          frame.indices[static_cast<std::size_t>(y * frame.width + x)] =
              ink ? foreground : background;
        }
      }
    }
  }
}

}  // namespace

// The options matter to text alone; the graphics path takes none.
void render_indexed(const Display& display, IndexedFrame& frame, const RenderOptions& options) {
  if (display.screen() == services::Screen::Graphics) {
    render_graphics(display, frame);
  } else {
    render_text(display, frame, options);
  }
}

IndexedFrame render_indexed(const Display& display, const RenderOptions& options) {
  IndexedFrame frame;
  render_indexed(display, frame, options);
  return frame;
}

FrameSize frame_size(const Display& display) {
  if (display.screen() == services::Screen::Graphics) {
    return {Display::kPixelWidth, Display::kPixelHeight};
  }
  return {display.width() * kCell, Display::kRows * kCell};
}

bool render_rgb(const Display& display, const RgbPixels& target, const RenderOptions& options) {
  // The frame render_rgb below makes, row by row at the target's stride.
  const IndexedFrame indexed = render_indexed(display, options);
  // Every check comes before the first write, so a refused target is untouched. The width differs,
  // for instance, when the display went from 40 to 80 columns after the target was sized.
  if (target.width != indexed.width || target.height != indexed.height ||
      target.stride < target.width || target.pixels == nullptr) {
    return false;
  }
  for (int y = 0; y < indexed.height; ++y) {
    const std::uint8_t* from = indexed.indices.data() + static_cast<std::size_t>(y) * indexed.width;
    // Source rows are width apart but target rows are stride apart; pixels between width and
    // stride are left as they were.
    std::uint32_t* to = target.pixels + static_cast<std::size_t>(y) * target.stride;
    for (int x = 0; x < indexed.width; ++x) {
      const Rgb colour = indexed.palette[from[x]];
      // Each part is widened to 32 bits before shifting. Red 0x55, green 0xFF and blue 0xFF pack
      // to 0x0055FFFF.
      to[x] = (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
              std::uint32_t{colour.blue};
    }
  }
  return true;
}

void render_rgb(const Display& display, RgbFrame& frame, const RenderOptions& options) {
  // The indexed frame is small (at most 128,000 bytes); building it first
  // keeps one drawing path for both kinds of frame.
  const IndexedFrame indexed = render_indexed(display, options);
  frame.width = indexed.width;
  frame.height = indexed.height;
  // The caller's pixel storage is reused here, but the indexed frame is built afresh on each call.
  frame.pixels.resize(indexed.indices.size());
  for (std::size_t i = 0; i < indexed.indices.size(); ++i) {
    const Rgb colour = indexed.palette[indexed.indices[i]];
    frame.pixels[i] = (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
                      std::uint32_t{colour.blue};
  }
}

RgbFrame render_rgb(const Display& display, const RenderOptions& options) {
  RgbFrame frame;
  render_rgb(display, frame, options);
  return frame;
}

}  // namespace hosts::common
