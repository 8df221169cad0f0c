// The window host: plays the game in an SDL2 window with sound at the real
// pace. Returns the program's exit status.
#pragma once

#include "app_options.hpp"

namespace hosts::sdl {

int run_window(const app::AppOptions& options);

// --pads: lists the gamepads connected, one a line, on standard output.
// Returns the exit status.
int list_pads();

}  // namespace hosts::sdl
