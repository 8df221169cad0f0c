// The page's whole life: a live match (online when the address asks),
// recorded as it is played; when the game ends, the farewell and the offer
// to start again; a recording dropped on the page (during a match or after
// it) replayed exactly; and so on for as long as the page is open. Its runs
// follow one another on run::play_runs, as the window's do.
//
// Runs over a Page, so a test can drive it with a fake one.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/key_map.hpp"
#include "hosts/common/menu_model.hpp"
#include "hosts/common/screen_render.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/settings_file.hpp"
#include "hosts/web/page_menu.hpp"
#include "hosts/web/page_online.hpp"
#include "hosts/web/page_pads.hpp"
#include "hosts/web/web_page.hpp"
#include "run/run.hpp"

namespace hosts::web {

class WebHost;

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
  // The menu (Esc, or the page's menu button), the settings and the last
  // way chosen kept in the browser's storage, and every match played kept
  // there too (the newest kMatchesKept) for "Replay a match". Off, Esc
  // ends a replay or a demonstration and nothing is stored.
  bool menu = false;
  // Played by touch: the page types the cycle's keys and has a menu button
  // but no Esc, so the note speaks of neither keys nor Esc.
  bool touch = false;
  // The relay the address names (?relay=ws://HOST), for the menu's match
  // codes; else the one the stored settings name.
  std::string relay_url;
  // The local time, for a kept match's name.
  std::function<std::tm()> local_time;
  // Online (the address's ?relay=): the first live run is that match,
  // with the peer `online_peer` makes for it (its session over a link to
  // the relay); later ones are played at the page's keyboard. The page's
  // local build has none: it never goes online.
  std::optional<OnlineAsk> online;
  std::function<std::unique_ptr<run::Peer>(const OnlineAsk&)> online_peer;
  // Why the address's online play could not be read: said on the status
  // line as the first live run starts, which is played at the keyboard.
  std::string online_refusal;
};

// What the session keeps in the browser's storage, by name: the settings
// (as the desktop's settings file spells them), the list of kept matches
// ("NAME<TAB>LABEL" lines, newest first) and each match's recording.
inline constexpr const char* kStoredSettings = "settings";
inline constexpr const char* kStoredMatches = "matches";
inline std::string stored_match(const std::string& name) {
  return "match:" + name;
}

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
  ~WebSession();

  // Plays, ends, offers, replays, ...; with a limit (for tests), returns
  // once `runs` runs have ended and the requests already made are served.
  void run(std::optional<int> runs = std::nullopt);

 private:
  // What to run next: a recording to replay, else a way to play.
  struct Next {
    std::optional<common::Script> replay;
    common::WayToPlay way;
  };
  // The page's part in one run (run::play_runs restarts the page as it
  // does the window): live (as `next.way` plays) or a replay of
  // `next.replay`, from its set-up to the page lingering at its end.
  class PageRun;

  // After a run (its end said, or a way asked for meanwhile: a recording
  // dropped on the page, a way chosen in the menu): what to run next, once
  // one asks for a run; nothing once the runs a test allows are done.
  // With `menu`, the menu opens at the end first (an online wait given up).
  std::optional<Next> after_run(std::optional<Next> asked, bool menu);
  // After the game's end: serves the requests made so far; returns what to
  // run next once one asks for a run.
  std::optional<Next> serve_requests();
  // After the game's end: waits for the page to ask for another run.
  Next wait_for_next();
  // The menu held open after the game's end; what to run next, if it chose.
  std::optional<Next> menu_after_end();
  // A way the menu chose, as the next run: a kept match read back from
  // storage, a way through the relay opened as the page's address.
  std::optional<Next> next_for(const common::WayToPlay& way);
  // What the menu decided, kept in storage; its settings applied.
  void keep_choice(const common::MenuOutcome& outcome);
  // The live match just played, kept in storage under its date and players.
  // `kept_as` names what this run kept before (at a final score, should the
  // page go then), which the fuller recording replaces under the same name;
  // it is set to the name kept.
  void keep_match(const common::WayToPlay& way, const std::string& text, int score1, int score2,
                  std::string& kept_as);
  std::vector<common::KeptMatchEntry> stored_matches();

  Page& page_;
  SessionSettings settings_;
  // The finished live run's recording, for a save after the end.
  std::optional<std::string> last_recording_;
  std::string last_recording_name_;
  // The text of the recording replayed next or last, for the share button.
  std::string replay_text_;
  std::string replay_name_;
  bool last_was_replay_ = false;
  // The menu and what it keeps.
  common::SettingsDocument stored_settings_;
  std::unique_ptr<common::MenuModel> menu_model_;
  std::unique_ptr<PageMenu> menu_;
  common::KeyMap key_map_ = *common::KeyMap::preset("classic");
  WebHost* host_ = nullptr;  // the run's, while one plays
  common::RgbFrame last_picture_;
  PagePads pads_;
  bool first_run_ = true;
  std::string last_message_;  // what the end of the last run said
  // A test's limit on the runs, and the runs ended so far.
  std::optional<int> runs_allowed_;
  int runs_ended_ = 0;
};

}  // namespace hosts::web
