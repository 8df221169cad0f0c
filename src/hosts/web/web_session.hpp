// The page's whole life: a live match, recorded as it is played; when the
// game ends, the farewell and the offer to start again; a recording dropped
// on the page (during a match or after it) replayed exactly; and so on for
// as long as the page is open.
//
// Runs over a Page, so a test can drive it with a fake one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "hosts/common/script.hpp"
#include "hosts/web/web_page.hpp"

namespace hosts::web {

struct SessionSettings {
  int pace_percent = 100;  // emulated time runs at this percentage of real time
  bool trace = false;      // hand the page the call trace of every run
  // The computer's cycles in every live match ("1", "2", "both", or "" for
  // two people at the keyboard) and its level ("easy", "normal", "hard").
  std::string computer;
  std::string level;
  // The name and first lines of a new recording (the page's clock gives the
  // date and time).
  std::function<std::string()> recording_name;
  std::function<std::string(const std::string& name)> recording_header;
};

// A script as the page replays it: the shots and dumps a script may ask for
// are left out (the page writes no files); `skipped` says how many.
struct PageReplay {
  common::Script script;
  int skipped = 0;
};
PageReplay page_replay_of(common::Script script);

class WebSession {
 public:
  WebSession(Page& page, SessionSettings settings);

  // Plays, ends, offers, replays, ...; with a limit (for tests), returns
  // once `runs` runs have ended and the requests already made are served.
  void run(std::optional<int> runs = std::nullopt);

 private:
  // One run of the game, live or as a replay of `replay`. Returns the
  // recording dropped on the page meanwhile, if any.
  std::optional<common::Script> play(const std::optional<common::Script>& replay);
  // After the game's end: serves the requests made so far; returns what to
  // run next once one asks for a run (nullopt inside: a live match).
  std::optional<std::optional<common::Script>> serve_requests();
  // After the game's end: waits for the page to ask for another run.
  std::optional<common::Script> wait_for_next();

  Page& page_;
  SessionSettings settings_;
  // The finished live run's recording, for a save after the end.
  std::optional<std::string> last_recording_;
  std::string last_recording_name_;
  // The text of the recording replayed next or last, for the share button.
  std::string replay_text_;
  std::string replay_name_;
  bool last_was_replay_ = false;
};

}  // namespace hosts::web
