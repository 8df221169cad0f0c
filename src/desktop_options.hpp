// The command line's desktop options (key map, pads, pause, sound, picture,
// settings) and the settings file behind them: the file's values stand in
// for every option the command line leaves out, --save-settings writes this
// run's values back, --print-keys shows the key map. Used by main only.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "app_options.hpp"
#include "hosts/common/key_map.hpp"

namespace app {

// Adds --keys, --print-keys, --volume, --no-pads, --no-focus-pause and
// --save-settings (and --pads, the list of pads, in a build with a window).
void add_desktop_options(CLI::App& cli, AppOptions& options);

// The key map the options ask for (preset and overrides).
hosts::common::KeyMap key_map_of(const AppOptions& options);

// The keys part of --help for `options` as they stand.
std::string keys_help(const AppOptions& options);
// The same for the options parsed so far with the settings file's under them.
std::string current_keys_help(const CLI::App& cli, AppOptions options);

// For a run in the window (or --print-keys): reads the settings file into
// every option `cli` was not given, reporting its bad lines once on
// standard error, then acts on --save-settings and --print-keys. Returns
// the exit status when the program is done (keys printed, settings not
// saved), nullopt when the run goes on.
std::optional<int> settle_desktop_options(const CLI::App& cli, AppOptions& options);

}  // namespace app
