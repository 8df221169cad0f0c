// How the window shows the emulated display: where the picture sits in a
// window of any size (the 4:3 shape of the monitor, or square pixels, with
// black bars), the window's size for a scale, and what of the screen blinks
// or shows at all. The pixels themselves come from hosts::common's
// screen_render, which every host draws through. Pure functions over
// services::Display: no SDL, no clock, so every rule here is testable
// without a window.
#pragma once

#include <string>
#include <vector>

#include "services/display.hpp"

namespace hosts::common {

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

// The shape a renderer shows. Without a GPU (SDL's software path) the
// picture is scaled by nearest neighbour alone, since the smooth step that
// evens a fractional scale costs more than the whole game there; at a
// fractional scale some screen rows would then be a window pixel taller than
// others (3.6 window rows each at 960x720). So there the picture takes
// whole-number pixels, letterboxed, unless a filter was chosen by name.
// With a GPU the shape stays as asked: sharp but even.
ViewShape shape_for_renderer(ViewShape asked, bool software_renderer, bool filter_chosen);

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

// The whole-number enlargement of a `frame_width` x `frame_height` frame
// (320 or 640 by 200) that the sharp-but-even scaling draws first: the
// smallest at least as large as `picture` on each axis, so that the smooth
// scale from there to the picture only ever shrinks, by less than half,
// and softens each edge by at most one window pixel.
PixelFootprint sharp_prescale(const PictureBox& picture, int frame_width, int frame_height);

// Where the picture goes in an output of `output_width` x `output_height`
// pixels: as large as fits with the chosen shape, centred, the rest black.
// With integer_scale the largest whole-number footprint that fits; when not
// even 1x1 fits, the plain fitted shape instead. Empty outputs give an empty box.
PictureBox fit_picture(int output_width, int output_height, ViewShape shape);

// The picture and a note of the window's own (the lock keys' warning, the
// pause), never on top of the picture and never making it smaller. The
// note is drawn in the game's 8x8 glyphs at the picture's own scale (a
// glyph pixel as large as a screen pixel) in the bar below the picture,
// with 2 glyph pixels above and below. With `keep_strip` (a window, not
// fullscreen) the picture always leaves a strip below it for one line of
// note, note or none, so that neither the window nor the picture moves as
// notes come and go. When the note does not fit there it goes, wrapped at
// its words and as large as fits, into the largest bar there is (above,
// below, or beside the picture, as in fullscreen); when it fits nowhere it
// is not drawn.
struct ViewLayout {
  PictureBox picture;
  PictureBox note;                      // empty when there is no note
  std::vector<std::string> note_lines;  // the note's lines as drawn (wrapped)
  bool operator==(const ViewLayout&) const = default;
};

ViewLayout lay_out_view(int output_width, int output_height, ViewShape shape,
                        const std::vector<std::string>& note, bool keep_strip);

// The height of that strip below a picture `picture_height` window pixels
// high: one line of note at the picture's scale with its margins, 12 glyph
// pixels (44 below a 720-pixel picture).
int note_strip_height(int picture_height);

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};
// The window size for --scale N (1..16): a picture of N x 320x240 on the
// 4:3 shape, N x 320x200 with square pixels, or exactly the footprint's box
// with integer_scale, and the note's strip below it.
WindowSize window_size_for_scale(int scale, ViewShape shape);
// The largest scale up to `preferred` whose window fits in the usable desktop
// area (at least 1). A desktop of unknown size (0) takes `preferred`.
int scale_fitting_desktop(int preferred, int desktop_width, int desktop_height, ViewShape shape);

}  // namespace hosts::common
