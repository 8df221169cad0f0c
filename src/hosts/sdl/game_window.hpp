// The game's window: an SDL window and renderer that show an RGB frame of
// the screen with sharp nearest-neighbour pixels in the chosen shape, black
// bars around it, the window's own note below the picture when there is one,
// its title, and a fullscreen toggle. It shows what it is given when it is
// told to; deciding when is the host's job.
#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/common/screen_render.hpp"
#include "hosts/sdl/frame_view.hpp"

namespace hosts::sdl {

struct WindowSettings {
  ViewShape shape;
  int scale = 0;  // 1..16, or 0 for the largest up to 3 that fits the desktop (960x720)
  bool fullscreen = false;
};

class GameWindow {
 public:
  // Opens the window (black until the first frame). Returns nullptr with
  // SDL's reason in `why_not` when no window can be made.
  static std::unique_ptr<GameWindow> open(const WindowSettings& settings, std::string& why_not);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Shows `frame` (one frame pixel per screen pixel) now.
  void show(const common::RgbFrame& frame);
  // Shows the last frame again (after a resize, an expose, a mode switch).
  void show_again();
  // The note below the picture ("" for none: the picture takes the whole
  // window again). Takes effect at the next show.
  void set_note(std::string_view text);
  void set_title(const std::string& title);
  void toggle_fullscreen();
  // False while minimised or hidden: presenting then is wasted, and with
  // vsync on some systems it would block.
  bool can_present() const;
  // Whether the window has the keyboard: only then does SDL know the lock
  // keys' state (it reads it from the desktop when the focus comes).
  bool has_input_focus() const;
  // One display frame in nanoseconds (60 Hz where the display does not say).
  std::int64_t frame_interval_ns() const;

 private:
  GameWindow() = default;
  void draw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  SDL_Texture* note_texture_ = nullptr;
  int note_columns_ = 0;
  ViewShape shape_;
  bool has_frame_ = false;
};

}  // namespace hosts::sdl
