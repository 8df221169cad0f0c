// What the window shows of the emulated display: the display state turned
// into a frame of CGA colour numbers, the CGA's colours, and where that frame
// sits in a window of any size (the 4:3 shape of the monitor, or square
// pixels, with black bars). Pure functions over services::Display: no SDL, no
// clock, so every rule here is testable without a window.
#pragma once

#include <cstdint>
#include <vector>

#include "services/display.hpp"

namespace hosts::sdl {

// A picture in CGA colour numbers 0..15 (the text palette; the graphics
// screen's four colours are mapped onto it), row by row.
struct IndexedFrame {
  int width = 0;   // 320 for the graphics and 40-column screens, 640 for 80 columns
  int height = 0;  // always 200
  std::vector<std::uint8_t> colours;
  std::uint8_t at(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }
};

// Which half of their cycles the two blinking things are in.
struct BlinkPhase {
  bool text_lit = true;    // blinking characters show their glyph
  bool cursor_lit = true;  // the underline cursor mark shows (when the display shows it at all)
};

// CGA colour numbers of the graphics screen's fixed palette: black, cyan,
// magenta, white (the bright forms, as the adapter's default palette shows).
inline constexpr std::uint8_t kGraphicsToCga[4] = {0, 11, 13, 15};

// 0xRRGGBB of CGA colour number 0..15 (colour 6 is brown, as the CGA monitor
// shows it, not the dark yellow of plain RGBI).
std::uint32_t cga_rgb(int colour);

// Draws the display as it stands into `frame` (resized as needed). Text cells
// use services::glyph_for; a blinking cell shows only its background while
// the text is unlit; the underline cursor (scan lines 6 and 7 of the cell, in
// the cell's foreground colour) appears only on the text screen, only while
// the display has the mark switched on, and only while the cursor is lit.
void render_frame(const services::Display& display, BlinkPhase phase, IndexedFrame& frame);
IndexedFrame render_frame(const services::Display& display, BlinkPhase phase);

// Whether the picture changes with the blink at all: a blinking cell whose
// glyph has pixels of a colour other than its background.
bool shows_blinking_text(const services::Display& display);
// Whether the underline cursor mark is on the screen (text screen, mark on).
bool shows_cursor_mark(const services::Display& display);

// How the 320x200 screen is shaped in the window.
struct ViewShape {
  bool square_pixels = false;  // 16:10 instead of the monitor's 4:3 (pixels 5:6)
  bool integer_scale = false;  // every screen pixel exactly the same whole number of window pixels
};

// A rectangle in window pixels.
struct PictureBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureBox&) const = default;
};

// Whole-number pixel footprint for --integer-scale: each screen pixel is
// `horizontal` x `vertical` window pixels. On the 4:3 shape the vertical
// factor is the whole number nearest 1.2 x horizontal (1:1, 2:2, 3:4, 4:5,
// 5:6, ...), so the shape comes as close to 4:3 as whole pixels allow.
struct PixelFootprint {
  int horizontal = 1;
  int vertical = 1;
  bool operator==(const PixelFootprint&) const = default;
};
PixelFootprint footprint_for_scale(int scale, ViewShape shape);

// Where the picture goes in an output of `output_width` x `output_height`
// pixels: as large as fits with the chosen shape, centred, the rest black.
// With integer_scale the largest whole-number footprint that fits; when not
// even 1x1 fits, the plain fitted shape instead. Empty outputs give an empty box.
PictureBox fit_picture(int output_width, int output_height, ViewShape shape);

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};
// The window size for --scale N (1..16): N x 320x240 on the 4:3 shape,
// N x 320x200 with square pixels, or exactly the footprint's box with
// integer_scale.
WindowSize window_size_for_scale(int scale, ViewShape shape);
// The largest scale up to `preferred` whose window fits in the usable desktop
// area (at least 1). A desktop of unknown size (0) takes `preferred`.
int scale_fitting_desktop(int preferred, int desktop_width, int desktop_height, ViewShape shape);

}  // namespace hosts::sdl
