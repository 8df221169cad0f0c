// The window host: plays the game in an SDL2 window with sound at the real
// pace. Returns the program's exit status.
#pragma once

#include "hosts/sdl/window_options.hpp"

namespace hosts::sdl {

int run_window(const WindowOptions& options);

// --pads: lists the gamepads connected, one a line, on standard output.
// Returns the exit status.
int list_pads();

}  // namespace hosts::sdl
