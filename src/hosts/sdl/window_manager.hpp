// Whether a window manager looks after the game's window. On X11 one that
// follows the desktop's conventions (EWMH) names itself on the root window;
// without one (a bare X server: a kiosk, a fresh machine, Xvfb) nobody acts
// on a request for fullscreen, and SDL's own would leave the window as it
// was while drawing as if it covered the screen. Other video drivers
// (Wayland, KMS) always do fullscreen themselves.
#pragma once

struct SDL_Window;

namespace hosts::sdl {

// True unless `window` is on an X server that no window manager runs.
bool window_is_managed(SDL_Window* window);

}  // namespace hosts::sdl
