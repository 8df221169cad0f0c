// The picture a CGA monitor would show for the current display state, as a
// frame of palette indices or of RGB colours, one frame pixel per screen
// pixel: 320x200 for the graphics screen and the 40-column text screen,
// 640x200 for the 80-column text screen (8x8 pixels a character cell).
// Screenshots, the PNG writer and the window host all draw through here, so
// every host shows the same pixels.
//
// Reads a Display and the font; no SDL, no files, no clock (the blink phase
// is the caller's to choose).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "services/display.hpp"

namespace hosts::common {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Graphics colours 0..3: black, cyan, magenta, white (the default palette
// of the 320x200 four-colour mode).
inline constexpr std::array<Rgb, 4> kGraphicsPalette{{
    {0x00, 0x00, 0x00},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

// Text colours 0..15 of the CGA on an RGB monitor (colour 6 is the brown
// the monitor makes of dark yellow).
inline constexpr std::array<Rgb, 16> kTextPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

struct RenderOptions {
  // Blinking text in its visible phase (true) or its hidden phase, where the
  // glyph shows in the background colour. Screenshots use the visible one.
  bool blink_visible = true;
  // Draw the text-mode cursor mark (scan lines 6 and 7 of the cursor's cell,
  // in the cell's foreground colour) when the display shows it. The window
  // host passes its own blink phase; screenshots leave it out.
  bool cursor_mark = false;
};

struct IndexedFrame {
  int width = 0;                      // 320 or 640
  int height = 0;                     // always 200
  std::vector<std::uint8_t> indices;  // row by row, width * height entries
  std::span<const Rgb> palette;       // kGraphicsPalette or kTextPalette
};

struct RgbFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // row by row, 0x00RRGGBB
};

// An RGB picture's pixels in memory someone else owns (a texture's, while
// locked), 0x00RRGGBB, each row `stride` pixels after the one above.
struct RgbPixels {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // at least width
};

struct FrameSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The size of the frame the display shows now: 320x200 in graphics, 8
// pixels a column by 200 in text.
FrameSize frame_size(const services::Display& display);

// Renders into `frame`, reusing its storage (a host drawing every frame
// need not allocate).
void render_indexed(const services::Display& display, IndexedFrame& frame,
                    const RenderOptions& options = {});
IndexedFrame render_indexed(const services::Display& display, const RenderOptions& options = {});

void render_rgb(const services::Display& display, RgbFrame& frame,
                const RenderOptions& options = {});
RgbFrame render_rgb(const services::Display& display, const RenderOptions& options = {});
// Renders straight into `target`, which must have the display's
// frame_size (returns false, leaving it alone, when it has not): a host
// that hands its picture on in its own buffer needs no frame between.
bool render_rgb(const services::Display& display, const RgbPixels& target,
                const RenderOptions& options = {});

}  // namespace hosts::common
