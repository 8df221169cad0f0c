// The geometry that places the picture in a window, and what of the screen
// blinks or shows. Reads only the display state and the font; knows nothing
// of SDL or time.
#include "hosts/common/frame_view.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "hosts/common/word_wrap.hpp"
#include "services/font8x8.hpp"

namespace hosts::common {

namespace {

using services::Display;

// The monitor's 4:3 picture, and the 16:10 of square pixels.
constexpr int kMonitorAspectWidth = 4;
constexpr int kMonitorAspectHeight = 3;
constexpr int kSquareAspectWidth = Display::kPixelWidth;
constexpr int kSquareAspectHeight = Display::kPixelHeight;
// The largest --scale the command line accepts.
constexpr int kMostScale = 16;

// An attribute packs three values: 0x9E is blink on, background 1 and foreground 14.
int foreground_of(std::uint8_t attribute) {
  return attribute & 0x0F;
}
int background_of(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
bool blinks(std::uint8_t attribute) {
  return (attribute & 0x80) != 0;
}

// The cast keeps characters above 127 from turning negative where char is signed.
bool glyph_has_pixels(char character) {
  const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(character));
  return std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row != 0; });
}

// The fitted box of aspect aw:ah inside the output, centred.
PictureBox fit_aspect(int output_width, int output_height, int aw, int ah) {
  PictureBox box;
  // Cross-multiplied form of width/height <= aw/ah, in long long so the products cannot overflow.
  // At 4:3, 1280x1024 is limited by its width (3840 <= 4096) and gives 1280x960; 1920x1080 is
  // limited by its height and gives 1440x1080.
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

// A cell counts only when hiding its character would change the picture: a blank glyph, or one in
// its own background colour, looks the same in both phases.
bool shows_blinking_text(const Display& display) {
  if (display.screen() != services::Screen::Text) return false;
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

// Colour 0 counts as nothing on either screen. In text, any other background shows even under a
// blank, while a character needs both a glyph with pixels and a foreground that differs from its
// background.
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

// Whole-number scaling is only ever switched on here; a chosen filter leaves the shape as asked.
ViewShape shape_for_renderer(ViewShape asked, bool software_renderer, bool filter_chosen) {
  if (software_renderer && !filter_chosen) asked.integer_scale = true;
  return asked;
}

// The factor 1.2 comes from showing 320x200 at 4:3: 320 wide needs 240 high, and 240/200 is 1.2.
// Scale 3 gives 3x4 and scale 5 gives 5x6, the first exact one. A scale below 1 counts as 1.
PixelFootprint footprint_for_scale(int scale, ViewShape shape) {
  const int horizontal = std::max(1, scale);
  if (shape.square_pixels) return {horizontal, horizontal};
  // Nearest whole number to 1.2 x horizontal, halves up: (12h + 5) / 10.
  return {horizontal, std::max(1, (12 * horizontal + 5) / 10)};
}

// Rounds up so that the enlarged frame is never smaller than the picture: a 1280x960 picture of a
// 320x200 frame gives 4x5, which is 1280x1000. The early return also avoids dividing by zero.
PixelFootprint sharp_prescale(const PictureBox& picture, int frame_width, int frame_height) {
  if (frame_width <= 0 || frame_height <= 0) return {};
  auto up = [](int size, int frame) { return std::max(1, (size + frame - 1) / frame); };
  return {up(picture.width, frame_width), up(picture.height, frame_height)};
}

PictureBox fit_picture(int output_width, int output_height, ViewShape shape) {
  if (output_width <= 0 || output_height <= 0) return {};
  if (shape.integer_scale) {
    // Starts at the largest scale the width allows and steps down until the height fits too. For
    // 1920x1080 without square pixels, scales 6 and 5 need heights of 1400 and 1200, so scale 4
    // wins with 1280x1000 at (320, 40).
    for (int scale = output_width / Display::kPixelWidth; scale >= 1; --scale) {
      const PixelFootprint footprint = footprint_for_scale(scale, shape);
      const int width = Display::kPixelWidth * footprint.horizontal;
      const int height = Display::kPixelHeight * footprint.vertical;
      if (width <= output_width && height <= output_height) {
        return {(output_width - width) / 2, (output_height - height) / 2, width, height};
      }
    }
  }
  // Whole-number scaling also ends up here when the output is too small for scale 1, so the
  // picture shrinks by a fraction instead of vanishing.
  if (shape.square_pixels) {
    return fit_aspect(output_width, output_height, kSquareAspectWidth, kSquareAspectHeight);
  }
  return fit_aspect(output_width, output_height, kMonitorAspectWidth, kMonitorAspectHeight);
}

namespace {

constexpr int kGlyphPixels = 8;
constexpr int kNoteMarginGlyphPixels = 2;  // above and below the note's lines

// The note's words wrapped into lines of at most `columns` characters;
// empty when a word is longer than that.
std::vector<std::string> wrapped(const std::vector<std::string>& note, int columns) {
  std::vector<std::string> lines;
  for (const std::string& text : note) {
    if (static_cast<int>(text.size()) <= columns) {
      lines.push_back(text);
      continue;
    }
    for (std::string& line : wrap_words(text, static_cast<std::size_t>(std::max(columns, 0)))) {
      // Only a word longer than the line makes a line longer than it.
      if (static_cast<int>(line.size()) > columns) return {};
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

int widest(const std::vector<std::string>& lines) {
  std::size_t most = 0;
  for (const std::string& line : lines) most = std::max(most, line.size());
  return static_cast<int>(most);
}

// Right only for values of zero or more, since the cast cuts towards zero.
int rounded(double value) {
  return static_cast<int>(value + 0.5);
}

// The note in `area` with glyph pixels of `gx` x `gy` window pixels, if it
// fits (wrapped to the area's width).
bool place_note(const PictureBox& area, double gx, double gy, const std::vector<std::string>& note,
                ViewLayout& layout) {
  if (area.width <= 0 || area.height <= 0) return false;
  // Cut down, so a line of this many characters never passes the area's width: 640 pixels at gx 2
  // hold 40 columns.
  const int columns = static_cast<int>(area.width / (kGlyphPixels * gx));
  if (columns < 1) return false;
  std::vector<std::string> lines = wrapped(note, columns);
  if (lines.empty()) return false;
  const int rows = static_cast<int>(lines.size());
  const double needed = (kGlyphPixels * rows + 2 * kNoteMarginGlyphPixels) * gy;
  // The small allowance keeps floating-point error from refusing a note that fits exactly.
  if (needed > area.height + 1e-9) return false;
  const int width = rounded(widest(lines) * kGlyphPixels * gx);
  const int height = rounded(rows * kGlyphPixels * gy);
  // The whole block, margins included, is centred, but the stored box covers the text lines alone.
  // `layout` is written only from here on, so a failed try leaves it untouched.
  layout.note = {
      area.x + (area.width - width) / 2,
      area.y + rounded(kNoteMarginGlyphPixels * gy) + (area.height - rounded(needed)) / 2, width,
      height};
  layout.note_lines = std::move(lines);
  return true;
}

}  // namespace

// Room for one note line with its margins at the picture's scale, 12 glyph rows against the
// screen's 200. Rounded up so that the line still fits: a height of 960 needs 57.6 and gets 58.
int note_strip_height(int picture_height) {
  const int glyph_rows = kGlyphPixels + 2 * kNoteMarginGlyphPixels;
  return (glyph_rows * std::max(0, picture_height) + Display::kPixelHeight - 1) /
         Display::kPixelHeight;
}

namespace {

// The largest picture that leaves its note strip below it in the output,
// the two centred together.
PictureBox fit_picture_above_strip(int output_width, int output_height, ViewShape shape) {
  const int glyph_rows = kGlyphPixels + 2 * kNoteMarginGlyphPixels;
  // Solves picture + picture * 12/200 <= output height. A height of 1080 gives 1018, whose strip
  // is 62, together exactly 1080.
  for (int room = output_height * Display::kPixelHeight / (Display::kPixelHeight + glyph_rows);
       room > 0; --room) {
    PictureBox picture = fit_picture(output_width, room, shape);
    const int block = picture.height + note_strip_height(picture.height);
    if (block <= output_height) {
      // fit_picture centred the picture within `room` alone, so y is worked out again for picture
      // and strip as one block.
      picture.y = (output_height - block) / 2;
      return picture;
    }
  }
  return {};
}

}  // namespace

// The picture is placed first and the note never moves or covers it: the note goes into a bar
// around the picture or, if none can hold it, is left out with `note_lines` empty.
ViewLayout lay_out_view(int output_width, int output_height, ViewShape shape,
                        const std::vector<std::string>& note, bool keep_strip) {
  ViewLayout layout;
  layout.picture = keep_strip ? fit_picture_above_strip(output_width, output_height, shape)
                              : fit_picture(output_width, output_height, shape);
  if (note.empty() || layout.picture.width <= 0) return layout;
  const PictureBox& picture = layout.picture;
  const double gx = static_cast<double>(picture.width) / Display::kPixelWidth;
  const double gy = static_cast<double>(picture.height) / Display::kPixelHeight;
  const int below_y = picture.y + picture.height;
  const PictureBox below{0, below_y, output_width, output_height - below_y};
  const PictureBox above{0, 0, output_width, picture.y};
  const PictureBox left{0, 0, picture.x, output_height};
  const PictureBox right{picture.x + picture.width, 0, output_width - picture.x - picture.width,
                         output_height};
  // At the picture's scale if it fits anywhere, the bar below first; then
  // step by step smaller, down to glyph pixels of one window pixel.
  std::vector<std::pair<double, double>> glyph_sizes;
  // A 1280x960 picture starts at 4x4.8 and shrinks by a fifth each step while both sides stay at
  // least 1. A picture smaller than the screen adds nothing here and leaves only the 1x1 size
  // below.
  for (double factor = 1.0; gx * factor >= 1.0 && gy * factor >= 1.0; factor *= 0.8) {
    glyph_sizes.emplace_back(gx * factor, gy * factor);
  }
  glyph_sizes.emplace_back(1.0, 1.0);
  // Size is the outer loop, so a larger note in a side bar is preferred to a smaller one below the
  // picture.
  for (const auto& [fx, fy] : glyph_sizes) {
    for (const PictureBox& area : {below, above, left, right}) {
      if (place_note(area, fx, fy, note, layout)) return layout;
    }
  }
  layout.note = {};
  layout.note_lines.clear();
  return layout;
}

// Includes the note strip, so lay_out_view with `keep_strip` finds the same picture again: scale 3
// at 4:3 is 960x720 plus 44, and a height of 764 leaves room for 720.
WindowSize window_size_for_scale(int scale, ViewShape shape) {
  const int n = std::clamp(scale, 1, kMostScale);
  WindowSize picture;
  if (shape.integer_scale) {
    // Whole-number footprints change the height: scale 3 uses 3x4 pixels, so the picture is
    // 960x800, not 960x720.
    const PixelFootprint footprint = footprint_for_scale(n, shape);
    picture = {Display::kPixelWidth * footprint.horizontal,
               Display::kPixelHeight * footprint.vertical};
  } else if (shape.square_pixels) {
    picture = {Display::kPixelWidth * n, Display::kPixelHeight * n};
  } else {
    // 320x240 is the 4:3 picture of the 320x200 screen at scale 1.
    picture = {Display::kPixelWidth * n,
               Display::kPixelWidth * kMonitorAspectHeight / kMonitorAspectWidth * n};
  }
  return {picture.width, picture.height + note_strip_height(picture.height)};
}

// Compares whole windows, strip included. On a 1920x1080 desktop at plain 4:3, a wish for 6 steps
// down to 4, which is 1280x1018. Scale 1 is returned even when it does not fit, and a desktop size
// of zero or less leaves the wish merely clamped.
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

}  // namespace hosts::common
