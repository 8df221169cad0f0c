// Everything the command line can ask of the program, parsed once in main and
// handed to the host that runs the game. The game itself takes no options.
#pragma once

#include <optional>
#include <string>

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

  // Online play: --host [ADDRESS:]PORT or --join HOST[:PORT].
  std::optional<std::string> host_place;
  std::optional<std::string> join_place;
  int online_timeout_seconds = 10;  // silence of the peer that ends the session
};

}  // namespace app
