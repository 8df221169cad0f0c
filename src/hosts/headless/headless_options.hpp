// What a headless run is asked to do, as the command line said it (main
// fills it in from its own options): the script, the files it writes, who
// plays besides the script, and the online side.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hosts::headless {

struct HeadlessOptions {
  std::optional<std::string> headless_script;  // the script's path, or "-"
  std::optional<std::string> trace_file;       // every service call, JSON lines
  std::optional<std::string> final_dump_file;  // the display at the end, JSON
  std::optional<std::string> out_folder;       // where shots and dumps go
  std::optional<std::string> record_file;      // every key, as a script
  // The computer ("1", "2", "both" or empty), its level, and the bots
  // (cycle, command); the bots are waited for up to bot_timeout_ms.
  std::string computer;
  std::string level = "normal";
  std::vector<std::pair<int, std::string>> bots;
  int bot_timeout_ms = 2000;
  // Online: host at or join this place ("[ADDRESS:]PORT" / "HOST:PORT").
  std::optional<std::string> host_place;
  std::optional<std::string> join_place;
  // Through a relay (ws://HOST[:PORT]): --host asks it for a match code,
  // --join takes one.
  std::optional<std::string> relay_url;
  // Watching the match of this code through the relay (a spectator).
  std::optional<std::string> watch_code;
  int online_timeout_seconds = 10;
};

}  // namespace hosts::headless
