// The settings that stay between runs of the window: what the settings
// file holds, where it lives ($XDG_CONFIG_HOME/zepra/zepra.conf, else
// ~/.config/zepra/zepra.conf), and how its entries are read and written.
// Every entry is optional; one that is wrong is reported as "FILE:LINE:
// message" and ignored, never fatal. The command line overrides the file
// for one run (main decides that); headless runs never read it, so a
// script run means the same on every machine.
//
// The file:
//   [window]   scale = 1..16, fullscreen, integer-scale, square-pixels =
//              yes/no, filter = sharp/nearest, width/height = the window's
//              size when the game last ended
//   [sound]    mute = yes/no, volume = 0..100
//   [keys]     preset = classic/arrows, then KEY = KEY-STRING lines
//   [pads]     enabled = yes/no, then BUTTON = ROLE lines
//   [computer] level = easy/normal/hard
//   [online]   relay = ws://HOST[:PORT], the relay --host and --join use
//              when the command line names none
//   [menu]     way = two/computer/demonstration/host/join/watch/replay,
//              level, side = left/right, place = HOST[:PORT] or a match
//              code, relay = the relay that code went through: the way to
//              play the menu chose last, which it next opens on
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/settings_file.hpp"

namespace hosts::common {

struct DesktopSettings {
  std::optional<int> scale;
  std::optional<bool> fullscreen;
  std::optional<bool> integer_scale;
  std::optional<bool> square_pixels;
  std::optional<std::string> filter;  // "sharp" or "nearest"
  std::optional<int> window_width;
  std::optional<int> window_height;
  std::optional<bool> mute;
  std::optional<int> volume;
  std::optional<std::string> keys;  // a preset name
  // Single keys and buttons, in file order: (name as written, value).
  std::vector<std::pair<std::string, std::string>> key_overrides;
  std::optional<bool> pads;
  std::vector<std::pair<std::string, std::string>> pad_overrides;
  std::optional<std::string> computer_level;  // "easy", "normal" or "hard"
  std::optional<std::string> relay_url;       // "ws://..."
};

// Limits of the values.
inline constexpr int kMostScale = 16;
inline constexpr int kMostVolume = 100;
inline constexpr int kLargestWindowSide = 16'384;

// Where the settings file is: $XDG_CONFIG_HOME/zepra/zepra.conf when that is
// set (and absolute), else $HOME/.config/zepra/zepra.conf; "" when neither
// is known. `environment` looks a variable up (std::getenv in the program).
std::string settings_file_path(const std::function<const char*(const char*)>& environment);

// The settings in `document`; each wrong entry adds its line and what is
// wrong to `problems` and is left out (an earlier good line of the same
// name then stands).
DesktopSettings read_desktop_settings(const SettingsDocument& document,
                                      std::vector<SettingsLineProblem>& problems);

// Writes every value `settings` has into `document` (the overrides replace
// the key and pad lines of the same names). The window's remembered size
// goes when a scale is written without one, so the scale takes effect.
void write_desktop_settings(const DesktopSettings& settings, SettingsDocument& document);

// The largest settings file read: a real one is a few hundred bytes.
inline constexpr std::size_t kMostSettingsBytes = std::size_t{1} << 20;

// The file at `path`, read: missing is fine (empty settings); each bad line
// adds one message "PATH:LINE: what is wrong; line ignored", in line order,
// with any text from the file escaped and cut (message_text.hpp). A file
// that is there but cannot be read, is not a regular file (a FIFO, a
// folder) or is larger than kMostSettingsBytes gives one message and the
// defaults, and is never written over (`may_write` is false): what the
// player wrote in it is not ours to lose.
struct LoadedSettings {
  SettingsDocument document;
  DesktopSettings settings;
  std::vector<std::string> messages;
  bool may_write = true;
};
LoadedSettings load_settings_file(const std::string& path);

// Writes `document` to `path` whole or not at all, making its folder when
// needed. Throws OutputError.
void save_settings_file(const std::string& path, const SettingsDocument& document);

}  // namespace hosts::common
