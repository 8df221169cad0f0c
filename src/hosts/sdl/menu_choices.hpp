// What the window's menu chooses, as the window's run takes it: the options
// of the next run for a way to play, the menu's settings from the options,
// and the choice and settings kept in the settings file for the next time.
#pragma once

#include <string>

#include "hosts/common/menu_model.hpp"
#include "hosts/sdl/window_options.hpp"

namespace hosts::sdl {

// The options of a new run that plays `way`: `base`'s window, sound and
// keys, with the key sources (computer, replay, online) of `way` alone. The
// files a command line named (trace, recording) are the first run's only.
WindowOptions options_for_way(const WindowOptions& base, const common::WayToPlay& way);

// The way to play that `options` asks for (as the title and the menu see it).
common::WayToPlay way_of(const WindowOptions& options);

// The menu's settings as `options` stand, and `options` with `settings` in them.
common::MenuSettings menu_settings_of(const WindowOptions& options);
void apply_menu_settings(const common::MenuSettings& settings, WindowOptions& options);

// How each cycle steers with the key map `preset` (hosts/common/menu_model.hpp).
using common::cycle_keys_text;

// Who is who beside the picture for a run of `options`: "YOU: LEFT, W A Z
// D" against the computer and online, "DEMONSTRATION" when the computer
// plays both, "" when two people play at the keyboard (or a replay).
std::string identity_line(const WindowOptions& options);

// Where a hosting side can be found: "GIVE 192.168.1.5:7531" with this
// machine's first address that is not its own loopback, or the port alone.
std::string waiting_address_line(const WindowOptions& options);

// Keeps what the menu decided (a way to play, or its settings) in the
// settings file at `path` ("" keeps nothing); a file that cannot be
// written is said on standard error, and the game goes on.
void keep_menu_choice(const std::string& path, const common::MenuOutcome& outcome,
                      const common::MenuSettings& settings);

}  // namespace hosts::sdl
