// The game's window: an SDL window and renderer that show an RGB frame of
// the screen in the chosen shape with black bars around it, the window's
// own note in a strip below the picture that the window always keeps (so
// nothing moves as notes come and go), its title, and a fullscreen toggle
// that covers the whole screen and comes back to the window's size before
// it, with a window manager or without one. The picture is sharp but even: the frame is first
// enlarged by whole numbers with nearest-neighbour pixels, then scaled smoothly to its final size,
// so every screen pixel gets the same size with edges at most one window pixel soft (plain
// nearest-neighbour as a setting, and under 1.5 window pixels a screen pixel, where a soft edge
// would be most of it). It shows what it is given when it is told to; deciding when is the host's
// job.
#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/frame_view.hpp"
#include "hosts/common/screen_render.hpp"

namespace hosts::sdl {

struct WindowSettings {
  common::ViewShape shape;
  int scale = 0;  // 1..16, or 0 for the largest up to 3 that fits the desktop (960x720)
  std::optional<common::WindowSize> size;  // the size to open at instead of the scale's
  bool fullscreen = false;
  // Sharp-but-even or plain nearest-neighbour; by default sharp where the
  // renderer has a GPU, and on SDL's software path (where the smooth step
  // would cost more CPU than the whole game) whole-number pixels,
  // letterboxed, so that every row is as tall as the next.
  enum class Filter { ByRenderer, Sharp, Nearest };
  Filter filter = Filter::ByRenderer;
};

class GameWindow {
 public:
  // Opens the window (black until the first frame). Returns nullptr with
  // SDL's reason in `why_not` when no window can be made.
  static std::unique_ptr<GameWindow> open(const WindowSettings& settings, std::string& why_not);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Shows now the frame (one frame pixel per screen pixel) that `paint`
  // draws, given the pixels of the window's own copy of it: the picture
  // goes to SDL with no frame of the host's between.
  template <typename Paint>
  void show(common::FrameSize size, Paint&& paint) {
    if (const std::optional<common::RgbPixels> pixels = lock_frame(size)) {
      paint(*pixels);
      unlock_frame();
    }
    draw();
  }
  // Shows the last frame again (after a resize, an expose, a mode switch).
  void show_again();
  // The note below the picture (no lines: none). Takes effect at the next
  // show.
  void set_note(const std::vector<std::string>& lines);
  // Where the point (window coordinates) lies along the note, 0 at its left
  // edge to 1 at its right, when it lies on it (a little beyond either end
  // counts as the end); nullopt elsewhere.
  std::optional<double> note_fraction_at(int window_x, int window_y) const;
  void set_title(const std::string& title);
  // The window's size in window coordinates (touch positions come as
  // fractions of it).
  void window_size(int& width, int& height) const;
  void toggle_fullscreen();
  // The picture's shape from now on (the menu's setting); on SDL's software
  // path with no filter chosen, always in whole-number pixels.
  void set_shape(common::ViewShape shape) {
    shape_ = shape;
    if (whole_pixels_by_default_) shape_.integer_scale = true;
  }
  bool is_fullscreen() const;
  // False while minimised or hidden: presenting then is wasted, and with
  // vsync on some systems it would block.
  bool can_present() const;
  // Whether the window has the keyboard: only then does SDL know the lock
  // keys' state (it reads it from the desktop when the focus comes).
  bool has_input_focus() const;
  // One display frame in nanoseconds (60 Hz where the display does not say).
  std::int64_t frame_interval_ns() const;
  // The point of the 320x200 screen under the window point (x, y) in window
  // coordinates (where a mouse or a finger is), as the picture was last
  // drawn; nullopt off the picture.
  std::optional<std::pair<double, double>> screen_point(int x, int y) const;

 private:
  GameWindow() = default;
  // The picture's texture of `size`, locked for drawing (nullopt if SDL
  // cannot make one).
  std::optional<common::RgbPixels> lock_frame(common::FrameSize size);
  void unlock_frame();
  void draw();
  // Where the picture and the note stand in the output now.
  common::ViewLayout current_layout() const;
  // Draws the frame into `target` on the output, by way of an enlarged
  // copy unless the nearest filter is asked for.
  void draw_picture(const common::PictureBox& target);
  // Fullscreen where no window manager would make it so: the window
  // itself, without its border, over the whole display; and back to where
  // and how large it was.
  void cover_display();
  void uncover_display();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  SDL_Texture* enlarged_ = nullptr;  // the frame enlarged by whole numbers
  int enlarged_width_ = 0;
  int enlarged_height_ = 0;
  bool nearest_filter_ = false;
  bool whole_pixels_by_default_ = false;  // software renderer, no filter chosen
  SDL_Texture* note_texture_ = nullptr;
  std::vector<std::string> note_;                // as set
  std::vector<std::string> note_texture_lines_;  // as the texture holds them
  bool managed_ = true;                          // a window manager makes fullscreen so
  bool covering_ = false;                        // fullscreen by cover_display()
  SDL_Rect windowed_place_{};                    // where the window was before covering
  common::ViewShape shape_;
  bool has_frame_ = false;
  common::PictureBox drawn_picture_;  // where the picture went at the last draw, in output pixels
};

}  // namespace hosts::sdl
