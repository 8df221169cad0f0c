// What a run in the window is asked to do, as the command line and the
// settings file said it (main fills it in from its own options; the menu
// changes it for the next way to play).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/pace_range.hpp"

namespace hosts::sdl {

struct WindowOptions {
  // The picture: a scale (0: about 960x720), fullscreen, whole-number
  // scaling, square pixels instead of the monitor's 4:3, the filter
  // ("sharp", "nearest", "" for the renderer's choice) and the kept size.
  int scale = 0;
  bool fullscreen = false;
  bool integer_scale = false;
  bool square_pixels = false;
  std::string filter;
  std::optional<std::pair<int, int>> window_size;
  // Sound and pace.
  bool mute = false;
  int volume = 50;  // 0..100: the square wave's amplitude
  int pace_percent = common::kNormalPacePercent;
  // The keyboard and the pads: the key map's preset, single keys and pad
  // buttons from the settings file, whether pads are read, and whether
  // losing the focus in play pauses the game.
  std::string keys = "classic";
  std::vector<std::pair<std::string, std::string>> key_overrides;
  std::vector<std::pair<std::string, std::string>> pad_overrides;
  bool pads = true;
  bool focus_pause = true;
  // Who plays besides the person: the computer ("1", "2", "both" or
  // empty), its level, bots (cycle, command).
  std::string computer;
  std::string level = "normal";
  std::vector<std::pair<int, std::string>> bots;
  int bot_timeout_ms = 2000;
  // Recording, replaying (from a round), the trace.
  std::optional<std::string> record_file;
  std::optional<std::string> replay_file;
  std::optional<long long> replay_from_round;
  std::optional<std::string> trace_file;
  // Online: host at or join this place.
  std::optional<std::string> host_place;
  std::optional<std::string> join_place;
  // Through a relay (ws://HOST[:PORT]): --host asks it for a match code,
  // --join takes one.
  std::optional<std::string> relay_url;
  // Watching the match of this code through the relay (a spectator).
  std::optional<std::string> watch_code;
  int online_timeout_seconds = 10;
  // The settings file ("" when it has no place).
  std::string settings_file;
};

}  // namespace hosts::sdl
