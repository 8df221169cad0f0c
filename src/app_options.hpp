// Everything the command line can ask of the program, parsed once in main and
// handed to the host that runs the game. The game itself takes no options.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/pace_range.hpp"
#include "program_identity.hpp"

namespace app {

struct AppOptions {
  // Headless run: the script to type from ("-" is standard input).
  std::optional<std::string> headless_script;
  std::optional<std::string> trace_file;       // every service call, JSON lines
  std::optional<std::string> final_dump_file;  // display state at the end, JSON
  // The one folder a script's shots and dumps go into (the current one when unset).
  std::optional<std::string> out_folder;

  // Window.
  int scale = 0;  // 0: pick the default size (about 960x720)
  bool fullscreen = false;
  bool integer_scale = false;
  bool square_pixels = false;
  bool mute = false;
  int pace_percent = hosts::common::kNormalPacePercent;  // emulated time, in % of real time

  // The computer player: which cycles it steers ("1", "2" or "both"; empty
  // for none) and how well ("easy", "normal" or "hard").
  std::string computer;
  std::string level = "normal";

  // Replays.
  std::optional<std::string> record_file;
  std::optional<std::string> replay_file;
  // A file named without an option ("zepra match.txt"): played as --replay.
  std::optional<std::string> recording_given;
  std::optional<long long> replay_from_round;  // --from ROUND: where the replay opens

  // Online play: --host [ADDRESS:]PORT or --join HOST[:PORT].
  std::optional<std::string> host_place;
  std::optional<std::string> join_place;
  // Online through a relay (ws://HOST[:PORT]): --host asks it for a match
  // code, --join takes one.
  std::optional<std::string> relay_url;
  // Watching a match through the relay: --watch CODE.
  std::optional<std::string> watch_code;
  int online_timeout_seconds = 10;  // silence of the peer that ends the session

  // Desktop play in the window: key map, pads, pause, sound, picture, and
  // the settings file that keeps them between runs (desktop_options.cpp).
  std::string keys = "classic";                                    // the key map's preset
  std::vector<std::pair<std::string, std::string>> key_overrides;  // from the settings file
  std::vector<std::pair<std::string, std::string>> pad_overrides;  // from the settings file
  bool pads = true;
  bool focus_pause = true;  // losing the focus in play pauses the game
  int volume = 50;          // 0..100: the square wave's amplitude
  // "sharp", "nearest", or "" for sharp where the renderer has a GPU and
  // nearest on SDL's software path, where the smooth step costs more CPU
  // than the whole game.
  std::string filter;
  // The window's size from the settings file (unless --scale is given); one
  // larger than the screen gives way to a scale that fits.
  std::optional<std::pair<int, int>> window_size;
  // Where the settings file is ("" when it has no place). Only
  // --save-settings (or a change the player makes in the menu) writes it,
  // never the end of a run.
  std::string settings_file;
  bool print_keys = false;
  bool list_pads = false;
  bool save_settings = false;

  // Bots: (cycle 1 or 2, command run through /bin/sh -c), and how long a
  // headless run waits for each answer.
  std::vector<std::pair<int, std::string>> bots;
  int bot_timeout_ms = 2000;
};

}  // namespace app
