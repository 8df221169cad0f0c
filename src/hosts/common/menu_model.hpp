// The menu: the front door to every way of playing, outside the emulated PC
// (the game and its screens never see it). Esc opens it over the held game.
// Its main page lists the ways to play, each with its digit: 1 two players
// on this keyboard, 2 against the computer (level and side), 3 watch the
// computer play, 4 online (host, or join by address; through a relay, host,
// join by code or watch by code), 5 replay a match,
// 6 settings, 7 quit (only where a host can quit; the page cannot). Arrows
// move, Enter chooses, a digit chooses its line, Esc goes back (from the
// main page: back to the game); a pointer picks a line by its row.
//
// What the menu decides is handed back as a MenuOutcome: go back to the
// game, quit, a new way to play (which key sources a new run gets), or a
// changed setting. The last way chosen is kept in the settings file, so the
// menu next opens on it.
//
// Pure: no SDL, no files, no clock; hosts feed it their keys and draw its
// view (menu_picture.hpp).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/settings_file.hpp"

namespace hosts::common {

// A way to play: who types the keys of a new run.
struct WayToPlay {
  enum class Kind {
    TwoPlayers,
    AgainstComputer,
    Demonstration,
    HostOnline,
    JoinOnline,
    WatchOnline,
    Replay
  };
  Kind kind = Kind::TwoPlayers;
  std::string level = "normal";  // the computer's: "easy", "normal" or "hard"
  int your_cycle = 1;            // against the computer: 1 (left) or 2 (right)
  std::string place;             // HostOnline: [ADDRESS:]PORT; JoinOnline: HOST[:PORT]
                                 // (through a relay: "" to host, the match code to
                                 // join or watch)
  std::string relay;             // the relay (ws://HOST[:PORT]) a match code names; "" direct
  std::string replay_file;       // Replay: the recording's path
  bool operator==(const WayToPlay&) const = default;

  // The cycles the computer steers, as --computer spells them: "" (none),
  // "1", "2" or "both".
  std::string computer_cycles() const;
};

// The settings the menu changes, as the settings file holds them.
struct MenuSettings {
  std::string keys = "classic";  // the key map's preset
  bool sound = true;
  bool square_pixels = false;
  std::string level = "normal";  // the computer's, for a new match against it
  bool operator==(const MenuSettings&) const = default;
};

// A match kept for "Replay a match": its file and what the list says of it.
struct KeptMatchEntry {
  std::string path;
  std::string label;  // e.g. "06-01 17:20 YOU-COMPUTER 10-4"
};

// What the host offers the menu.
struct MenuOffer {
  bool can_quit = true;  // the window; the page has no Quit
  bool can_go_online = true;
  bool direct_online = true;  // host on a port, join by address (the page has no sockets)
  bool can_watch = false;     // watch a match through the relay by its code
  std::string relay_url;      // the relay codes go through, "" when none is set
  // What the Online page says when a code is chosen with no relay set.
  std::string no_relay_hint = "NO RELAY: SET RELAY = WS://HOST IN SETTINGS";
  std::array<std::string, 2> cycle_keys  // how each cycle steers, "W A Z D", "8 4 2 6"
      {"W A Z D", "8 4 2 6"};
  std::vector<KeptMatchEntry> matches;  // newest first
  std::string default_port = "7531";
};

struct MenuOutcome {
  enum class Kind { Stay, Resume, Quit, Play, SettingsChanged };
  Kind kind = Kind::Stay;
  WayToPlay way;  // Play only
};

// One line of the view, in the game's capitals.
struct MenuLine {
  std::string text;
  bool selectable = false;
  bool selected = false;
};

struct MenuView {
  std::string title;
  std::vector<MenuLine> lines;
  std::string hint;  // the keys that work here, at the foot
};

enum class MenuKey { Up, Down, Left, Right, Enter, Back, Backspace };

class MenuModel {
 public:
  // Opens on the main page with `last` (the way chosen before) selected.
  MenuModel(MenuOffer offer, const WayToPlay& last, const MenuSettings& settings);

  MenuOutcome press(MenuKey key);
  // A digit key, 0..9: chooses the line of that digit, if any.
  MenuOutcome digit(int digit);
  // A printable character typed (the address being typed; digits on the
  // address line go there too).
  MenuOutcome text(char typed);
  // A pointer over line `line` of the view selects it; a click or tap also
  // chooses it. Lines that cannot be chosen are ignored.
  void point_at(int line);
  MenuOutcome pick(int line);

  MenuView view() const;
  const MenuSettings& settings() const { return settings_; }
  // The matches the replay list offers, newest first.
  void set_matches(std::vector<KeptMatchEntry> matches) {
    offer_.matches = std::move(matches);
    first_match_ = 0;
  }
  // Back to the main page, as when the menu is opened again.
  void reopen();
  // Whether an address or a match code is being typed, so that characters
  // go to the menu rather than choosing lines.
  bool typing_address() const;

 private:
  enum class Page { Main, Computer, Online, Replay, Settings };
  struct Item {
    std::string text;
    char digit = 0;  // '1'..'9', or 0 for none (Esc lines)
    int action = 0;
  };

  std::vector<Item> items() const;
  MenuOutcome choose(int action);
  MenuOutcome change(int action, int step);
  void go_to(Page page);
  MenuOutcome back();

  MenuOffer offer_;
  MenuSettings settings_;
  WayToPlay computer_way_;  // the level and side being set
  std::string address_;
  std::string code_;    // the match code being typed, for joining or watching
  std::string notice_;  // said in place of the hint until the page changes
  Page page_ = Page::Main;
  int selected_ = 0;
  int first_match_ = 0;  // the replay list's first line shown
  int main_selected_ = 0;
};

// The way to play the settings file remembers ([menu] way, side, level,
// place), or two players when it says nothing that makes sense.
WayToPlay remembered_way(const SettingsDocument& document);
void remember_way(const WayToPlay& way, SettingsDocument& document);

// How each cycle steers with the key map `preset`, for the menu's lines
// and the title: {"W A Z D", "8 4 2 6"}, or "ARROW KEYS" for cycle 2 with
// the arrows.
std::array<std::string, 2> cycle_keys_text(const std::string& preset);

// Who is who beside the picture, in the window and the page alike: "YOU:
// LEFT, W A Z D" or "YOU: RIGHT, 8 4 2 6" for the person on cycle `yours`
// (1 or 2) with the key map `preset`, "DEMONSTRATION" when the computer
// plays both (`yours` 0).
const char* identity_note(int yours, const std::string& preset);

}  // namespace hosts::common
