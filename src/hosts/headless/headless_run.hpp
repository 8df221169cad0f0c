// The headless runner: runs the game with no window, no sound and no real
// time, typing keys from a script. Returns the program's exit status.
#pragma once

#include "hosts/headless/headless_options.hpp"

namespace hosts::headless {

int run_headless(const HeadlessOptions& options);

}  // namespace hosts::headless
