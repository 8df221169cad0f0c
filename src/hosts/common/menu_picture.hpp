// The menu drawn over the held game's picture, in the game's own 8x8 font
// and colours, at the picture's own scale: one glyph pixel is one screen
// pixel (two frame pixels wide on the 80-column screen, whose frame is 640
// wide), so the menu is as crisp as the game's text. The game's picture
// stays behind it, dimmed.
//
// Pure: a frame in, a frame out; the Display is never touched.
#pragma once

#include <optional>

#include "hosts/common/menu_model.hpp"
#include "hosts/common/screen_render.hpp"

namespace hosts::common {

// Where the menu's box stands, in character cells of the 40x25 screen.
struct MenuBox {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
  int first_line_row = 0;  // the screen row of the view's first line
};
MenuBox menu_box(const MenuView& view);

// Draws `view` into `frame` (320 or 640 by 200, as screen_render makes it).
void draw_menu(const MenuView& view, RgbFrame& frame);
void draw_menu(const MenuView& view, const RgbPixels& frame);

// The line of `view` under the screen point (x, y) of the 320x200 screen,
// or nullopt when the point is on no line.
std::optional<int> menu_line_at(const MenuView& view, double x, double y);

}  // namespace hosts::common
