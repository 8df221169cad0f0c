// SDL window, renderer and texture of the game's picture.
#include "hosts/sdl/game_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "hosts/common/window_notes.hpp"
#include "hosts/sdl/window_manager.hpp"
#include "program_identity.hpp"

namespace hosts::sdl {

namespace {

// Opens a resizable window with a renderer and shows the game's frames in it, with a note when one
// is set. A caller writes a frame between lock_frame and unlock_frame, and draw then clears the
// output, works out the layout afresh, copies picture and note and presents them. Layouts are in
// renderer output pixels but points come in window coordinates, so the methods that take a point
// convert it first. Full screen is left to SDL when the window is managed; otherwise a borderless
// window is stretched over the display.
constexpr int kDefaultScale = 3;  // 960x720 on the 4:3 shape
// Room for the window's title bar and frame when sizing it to the desktop.
constexpr int kDecorationAllowance = 64;
constexpr int kSmallestWindowWidth = 160;
constexpr int kSmallestWindowHeight = 100;
constexpr std::int64_t kFallbackRefreshHz = 60;

// A renderer that draws through OpenGL needs a window made for it; without
// the flag SDL_CreateRenderer destroys the window and makes a new one.
bool renderer_wants_opengl() {
  // A driver named by the hint decides; with none, the first driver in SDL's list stands for the
  // one likely to be used, since no renderer exists yet to ask. Comparing six letters lets
  // "opengles2" count as well.
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (hint != nullptr && *hint != '\0') return std::strncmp(hint, "opengl", 6) == 0;
  SDL_RendererInfo info{};
  if (SDL_GetNumRenderDrivers() > 0 && SDL_GetRenderDriverInfo(0, &info) == 0 && info.name) {
    return std::strncmp(info.name, "opengl", 6) == 0;
  }
  return false;
}

// The window icon: two trails, cyan and magenta, on black in a white frame,
// drawn like the icon the desktop entry installs.
void set_icon(SDL_Window* window) {
  constexpr int kSize = 32;
  // Without a surface the window simply goes without this icon.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  auto* pixels = static_cast<std::uint32_t*>(icon->pixels);
  // The pitch is in bytes and may include padding, so rows are stepped by it in 32-bit pixels
  // rather than by kSize.
  const int stride = icon->pitch / 4;
  // Both corners are inclusive, so a full fill ends at kSize - 1.
  auto fill = [&](int x1, int y1, int x2, int y2, int colour) {
    const common::Rgb rgb = common::kGraphicsPalette[static_cast<std::size_t>(colour)];
    const std::uint32_t argb = 0xFF000000u | (std::uint32_t{rgb.red} << 16) |
                               (std::uint32_t{rgb.green} << 8) | std::uint32_t{rgb.blue};
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) pixels[y * stride + x] = argb;
    }
  };
  // Later fills cover earlier ones: the black square, set in by 2, leaves a frame two pixels wide.
  fill(0, 0, kSize - 1, kSize - 1, 3);
  fill(2, 2, kSize - 3, kSize - 3, 0);
  fill(5, 19, 16, 21, 1);  // player 1: along, then up
  fill(14, 8, 16, 21, 1);
  fill(16, 11, 27, 13, 2);  // player 2: along, then down
  fill(16, 11, 18, 25, 2);
  SDL_SetWindowIcon(window, icon);
  // SDL makes its own copy of the icon, so the surface can go at once.
  SDL_FreeSurface(icon);
}

}  // namespace

// On failure returns null with SDL's message in why_not, and the destructor releases whatever had
// been made by then. SDL's video part must be running before the call.
std::unique_ptr<GameWindow> GameWindow::open(const WindowSettings& settings, std::string& why_not) {
  std::unique_ptr<GameWindow> game_window(new GameWindow());
  game_window->shape_ = settings.shape;
  SDL_Rect usable{};
  // When the bounds cannot be read both sizes stay 0, which the test of the kept size below takes
  // as no limit.
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  const int desktop_width = known ? usable.w : 0;
  const int desktop_height = known ? usable.h - kDecorationAllowance : 0;
  int scale = settings.scale;
  // Zero or less means that no scale was chosen; a chosen one is not cut down to the desktop here.
  if (scale <= 0) {
    scale =
        common::scale_fitting_desktop(kDefaultScale, desktop_width, desktop_height, settings.shape);
  }
  common::WindowSize size = common::window_size_for_scale(scale, settings.shape);
  // A size kept from another screen (or written by hand) that would not
  // fit this one gives way to the largest scale that does.
  const bool size_kept =
      settings.size && (desktop_width <= 0 || (settings.size->width <= desktop_width &&
                                               settings.size->height <= desktop_height));
  if (size_kept) {
    size = *settings.size;
  } else if (settings.size) {
    size = common::window_size_for_scale(
        common::scale_fitting_desktop(kDefaultScale, desktop_width, desktop_height, settings.shape),
        settings.shape);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (renderer_wants_opengl()) flags |= SDL_WINDOW_OPENGL;
  game_window->window_ = SDL_CreateWindow(app::kTitle, SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
  if (game_window->window_ == nullptr) {
    why_not = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(game_window->window_, kSmallestWindowWidth, kSmallestWindowHeight);
  set_icon(game_window->window_);
  // A renderer in step with the display's refresh is tried first, and the software one only when
  // that fails.
  game_window->renderer_ = SDL_CreateRenderer(game_window->window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (game_window->renderer_ == nullptr) {
    game_window->renderer_ = SDL_CreateRenderer(game_window->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (game_window->renderer_ == nullptr) {
    why_not = SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  // A renderer that cannot describe itself is treated as a software one.
  const bool software = SDL_GetRendererInfo(game_window->renderer_, &info) != 0 ||
                        (info.flags & SDL_RENDERER_ACCELERATED) == 0;
  const bool filter_chosen = settings.filter != WindowSettings::Filter::ByRenderer;
  game_window->whole_pixels_by_default_ = software && !filter_chosen;
  game_window->shape_ = common::shape_for_renderer(settings.shape, software, filter_chosen);
  // Smoothing is off in three cases: whole-number pixels, a request for nearest, or a software
  // renderer with no filter chosen.
  game_window->nearest_filter_ = game_window->shape_.integer_scale ||
                                 settings.filter == WindowSettings::Filter::Nearest ||
                                 (!filter_chosen && software);
  // Only now is it known that the picture takes whole-number pixels: the
  // window takes that shape's size for its scale before anything is drawn
  // (a kept size stays as it is, the picture letterboxed in it).
  if (game_window->shape_.integer_scale != settings.shape.integer_scale && !size_kept) {
    // The chosen scale counts only when no kept size came with it. With a kept size, reaching this
    // point means it was refused, so the default scale is fitted to the desktop again, now for the
    // new shape.
    const int whole_scale =
        settings.scale > 0 && !settings.size
            ? settings.scale
            : common::scale_fitting_desktop(kDefaultScale, desktop_width, desktop_height,
                                            game_window->shape_);
    const common::WindowSize whole =
        common::window_size_for_scale(whole_scale, game_window->shape_);
    SDL_SetWindowSize(game_window->window_, whole.width, whole.height);
  }
  // Has to be known before the line below, because toggle_fullscreen picks its method by it.
  game_window->managed_ = window_is_managed(game_window->window_);
  if (settings.fullscreen) game_window->toggle_fullscreen();
  // No frame has been unlocked yet, so this first drawing puts up a black window.
  game_window->draw();
  return game_window;
}

// Textures belong to the renderer and the renderer to the window, so they go in that order. The
// null checks matter because open can give up with only some of them made.
GameWindow::~GameWindow() {
  if (note_texture_ != nullptr) SDL_DestroyTexture(note_texture_);
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// Gives the memory to write the next frame into, or nullopt when the texture cannot be made or
// locked; unlock_frame may follow only a successful lock. SDL does not promise that the old pixels
// are still there, so the whole frame has to be written each time.
std::optional<common::RgbPixels> GameWindow::lock_frame(common::FrameSize size) {
  if (texture_ == nullptr || texture_width_ != size.width || texture_height_ != size.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // The frame's 0x00RRGGBB pixels are what RGB888 means to SDL.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 size.width, size.height);
    // Recorded even when creation failed; the null test above still makes the next call try again.
    texture_width_ = size.width;
    texture_height_ = size.height;
    // A new texture holds no picture, so draw leaves it out until unlock_frame has run.
    has_frame_ = false;
    if (texture_ != nullptr) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (texture_ == nullptr || SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
    return std::nullopt;
  }
  // Rows of whole 32-bit pixels: SDL aligns a texture's rows to at least 4 bytes.
  return common::RgbPixels{static_cast<std::uint32_t*>(pixels), size.width, size.height, pitch / 4};
}

// Only hands the pixels over; the window changes at the next draw.
void GameWindow::unlock_frame() {
  SDL_UnlockTexture(texture_);
  has_frame_ = true;
}

void GameWindow::show_again() {
  draw();
}

// Takes effect at the next draw, which lays the lines out and rebuilds their texture if they
// changed.
void GameWindow::set_note(const std::vector<std::string>& lines) {
  note_ = lines;
}

void GameWindow::set_title(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

// Worked out from the present output size on each call, so a resize or a change to full screen
// needs no bookkeeping.
common::ViewLayout GameWindow::current_layout() const {
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  return common::lay_out_view(output_width, output_height, shape_, note_, !is_fullscreen());
}

void GameWindow::window_size(int& width, int& height) const {
  SDL_GetWindowSize(window_, &width, &height);
}

// How far along the note a point lies, from 0 at its left edge to 1 at its right, or nullopt when
// it is off the note. With a note at x 100, 200 wide and 20 high, x 150 gives 0.25, x 85 gives 0
// and x 79 gives nullopt.
std::optional<double> GameWindow::note_fraction_at(int window_x, int window_y) const {
  int window_width = 0;
  int window_height = 0;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  if (window_width <= 0 || window_height <= 0) return std::nullopt;
  // The layout is in output pixels, which a high-density display has more of.
  const int x = window_x * output_width / window_width;
  // Multiplying before dividing keeps the integer result from collapsing to a whole factor, as
  // with 1.5 output pixels a coordinate.
  const int y = window_y * output_height / window_height;
  const common::PictureBox note = current_layout().note;
  if (note.width <= 0 || y < note.y || y >= note.y + note.height) return std::nullopt;
  // A margin of one note height on either side still counts, and the clamp below pins it to the
  // nearer end.
  if (x < note.x - note.height || x >= note.x + note.width + note.height) return std::nullopt;
  return std::clamp(static_cast<double>(x - note.x) / note.width, 0.0, 1.0);
}

void GameWindow::draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const common::ViewLayout layout = current_layout();
  // Kept for screen_point, so that a point is matched to the picture last drawn and not to a
  // layout that has changed since.
  drawn_picture_ = layout.picture;
  if (texture_ != nullptr && has_frame_) draw_picture(layout.picture);
  // The texture depends on the lines alone, as scaling happens in the copy, so a resize that
  // leaves them the same reuses it.
  if (layout.note_lines != note_texture_lines_) {
    if (note_texture_ != nullptr) SDL_DestroyTexture(note_texture_);
    // Cleared at once so that an empty note, or a texture that cannot be made, leaves no pointer
    // to the destroyed one.
    note_texture_ = nullptr;
    note_texture_lines_ = layout.note_lines;
    if (!note_texture_lines_.empty()) {
      const common::RgbFrame note = common::note_frame(note_texture_lines_);
      note_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                        note.width, note.height);
      if (note_texture_ != nullptr) {
        SDL_SetTextureScaleMode(note_texture_, SDL_ScaleModeNearest);
        // SDL wants the row length in bytes, at four a pixel.
        SDL_UpdateTexture(note_texture_, nullptr, note.pixels.data(), note.width * 4);
      }
    }
  }
  if (note_texture_ != nullptr && layout.note.width > 0) {
    const SDL_Rect target{layout.note.x, layout.note.y, layout.note.width, layout.note.height};
    SDL_RenderCopy(renderer_, note_texture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

void GameWindow::draw_picture(const common::PictureBox& picture) {
  const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
  const common::PixelFootprint enlarge =
      common::sharp_prescale(picture, texture_width_, texture_height_);
  // A picture that is a whole multiple of the frame has no uneven pixels to soften: 320x200
  // enlarged 3 by 4 fills 960x800 exactly.
  const bool exact = picture.width == texture_width_ * enlarge.horizontal &&
                     picture.height == texture_height_ * enlarge.vertical;
  // Under one and a half window pixels a screen pixel (a window at scale 1),
  // a soft edge would be most of each pixel: plain nearest-neighbour there.
  const bool large =
      2 * picture.width >= 3 * texture_width_ && 2 * picture.height >= 3 * texture_height_;
  // Softens in two passes: the frame is enlarged by whole numbers with hard edges, then that image
  // is scaled smoothly to the picture, so that blending stays near the edges of the screen's
  // pixels. For a 320x200 frame this needs a picture of at least 480x300.
  if (!nearest_filter_ && !exact && large) {
    const int width = texture_width_ * enlarge.horizontal;
    const int height = texture_height_ * enlarge.vertical;
    if (enlarged_ == nullptr || enlarged_width_ != width || enlarged_height_ != height) {
      if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
      enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                    width, height);
      enlarged_width_ = width;
      enlarged_height_ = height;
      if (enlarged_ != nullptr) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    }
    if (enlarged_ != nullptr && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      // Drawing has to return to the window before the second copy, which would otherwise draw the
      // enlarged texture into itself.
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, enlarged_, nullptr, &target);
      return;
    }
    // No render targets here: plain nearest-neighbour it is.
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
}

void GameWindow::toggle_fullscreen() {
  // Asked first because a window that covers the display this way has no full-screen flag in SDL
  // for the next test to find.
  if (covering_) {
    uncover_display();
  } else if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
  } else if (managed_) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    cover_display();
  }
}

void GameWindow::cover_display() {
  SDL_Rect display{};
  // SDL answers with a negative index on failure, which becomes the first display.
  const int index = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayBounds(index, &display) != 0) return;
  // The place and size are saved before anything changes, since uncover_display has only these to
  // go back to. If the display's bounds could not be read, the return above leaves the window as
  // it was.
  SDL_GetWindowPosition(window_, &windowed_place_.x, &windowed_place_.y);
  SDL_GetWindowSize(window_, &windowed_place_.w, &windowed_place_.h);
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  covering_ = true;
}

void GameWindow::uncover_display() {
  SDL_SetWindowSize(window_, windowed_place_.w, windowed_place_.h);
  SDL_SetWindowPosition(window_, windowed_place_.x, windowed_place_.y);
  SDL_SetWindowBordered(window_, SDL_TRUE);
  covering_ = false;
}

bool GameWindow::is_fullscreen() const {
  // Both ways into full screen count, as the flag alone would miss a window stretched over the
  // display.
  return covering_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool GameWindow::can_present() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

bool GameWindow::has_input_focus() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

std::int64_t GameWindow::frame_interval_ns() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  std::int64_t refresh_hz = kFallbackRefreshHz;
  // A rate of 0 means that SDL does not know it; keeping the fallback then also keeps the division
  // below from dividing by zero.
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_hz = mode.refresh_rate;
  }
  // Whole nanoseconds, rounded down: 60 Hz gives 16666666.
  return 1'000'000'000 / refresh_hz;
}

// Turns a window point into a position on the 320x200 screen. Half a coordinate is added to aim at
// the middle of the window's pixel: with the picture filling 960x720 at one output pixel a
// coordinate, (480, 360) becomes about (160.17, 100.14).
std::optional<std::pair<double, double>> GameWindow::screen_point(int x, int y) const {
  int window_width = 0;
  int window_height = 0;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  const common::PictureBox& box = drawn_picture_;
  // Before a picture has been laid out, or with a window of no size, there is nothing to map to
  // and the divisions below would have a zero divisor.
  if (window_width <= 0 || window_height <= 0 || box.width <= 0 || box.height <= 0) {
    return std::nullopt;
  }
  // Window coordinates to output pixels (more than one a coordinate on a
  // high-density display), then to the screen's.
  const double output_x = (x + 0.5) * output_width / window_width;
  const double output_y = (y + 0.5) * output_height / window_height;
  const double screen_x = (output_x - box.x) * 320.0 / box.width;
  const double screen_y = (output_y - box.y) * 200.0 / box.height;
  // Points on the black bars fall outside the screen's range and give nullopt, not the nearest
  // edge.
  if (screen_x < 0 || screen_x >= 320 || screen_y < 0 || screen_y >= 200) return std::nullopt;
  return std::pair{screen_x, screen_y};
}

}  // namespace hosts::sdl
