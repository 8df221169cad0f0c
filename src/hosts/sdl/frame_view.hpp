// How the window shows the emulated display: where the picture sits in a
// window of any size (the 4:3 shape of the monitor, or square pixels, with
// black bars), the window's size for a scale, and what of the screen blinks
// or shows at all. The pixels themselves come from hosts::common's
// screen_render, which every host draws through. Pure functions over
// services::Display: no SDL, no clock, so every rule here is testable
// without a window.
#pragma once

#include "services/display.hpp"

namespace hosts::sdl {

// Whether the picture changes with the blink at all: a blinking cell whose
// glyph has pixels of a colour other than its background.
bool shows_blinking_text(const services::Display& display);
// Whether the underline cursor mark is on the screen (text screen, mark on).
bool shows_cursor_mark(const services::Display& display);
// Whether the screen shows anything but black (the cursor mark aside): a
// non-zero pixel, a visible glyph or a coloured background. The screen that
// "B" leaves (cleared by the return to the start-up mode) shows nothing.
bool shows_anything(const services::Display& display);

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

// The picture and, below it, a note of the window's own (the lock keys'
// warning), never on top of the picture. The note is a line of 8x8 glyphs
// drawn `note_scale` window pixels a glyph pixel, in a strip 12 glyph pixels
// high at the bottom of the window: in the bar below the picture when that
// is tall enough, else the picture shrinks to make room above the strip.
struct ViewLayout {
  PictureBox picture;
  PictureBox note;  // empty when there is no note
  int note_scale = 0;
  bool operator==(const ViewLayout&) const = default;
};

// The layout for a note of `note_columns` characters (0: no note, the
// picture as fit_picture places it). The note's glyphs are as large as fit
// across, from 1 up to a glyph pixel per 240th of the height, at most 3. A
// window too low for strip and picture both (under two strips) shows no note.
ViewLayout lay_out_view(int output_width, int output_height, ViewShape shape, int note_columns);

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
