// The menu's pages, what each line does, and the way to play remembered.
#include "hosts/common/menu_model.hpp"

#include <algorithm>
#include <cctype>

namespace hosts::common {

namespace {

// What a line does. A kept match is kMatch + its place in the list.
enum Action : int {
  kResume,
  kTwoPlayers,
  kComputer,
  kDemonstration,
  kOnline,
  kReplay,
  kSettings,
  kQuit,
  kLevel,
  kSide,
  kPlayComputer,
  kHost,
  kJoin,
  kHostRelay,
  kJoinCode,
  kWatchCode,
  kKeys,
  kSound,
  kPicture,
  kSettingsLevel,
  kBack,
  // Every other action stays below this value, so choose() knows a match by action >= kMatch and
  // takes action - kMatch as its index: the match at index 4 is action 1004.
  kMatch = 1000,
};

// The replay list shows this many at once, digits 1 to 9.
constexpr int kMatchesShown = 9;
// The longest address the join line takes.
constexpr std::size_t kLongestAddress = 40;
// The longest match code the code lines take (a relay's are 8 characters).
constexpr std::size_t kLongestCode = 16;

// The order is the order next_level() steps through, and its arithmetic counts on three entries.
// remembered_way() accepts only these spellings.
const std::array<std::string, 3> kLevels{"easy", "normal", "hard"};

// std::toupper needs a value that fits unsigned char, so a char that may be negative is cast
// first.
std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Steps by -1 or 1 and wraps at both ends; the added 3 keeps the sum from going negative. From
// "easy" a step of -1 gives (0 - 1 + 3) % 3 = 2, "hard". An unknown name counts as "normal", so a
// step of 1 from it also gives "hard".
std::string next_level(const std::string& level, int step) {
  const auto found = std::find(kLevels.begin(), kLevels.end(), level);
  const int at = found == kLevels.end() ? 1 : static_cast<int>(found - kLevels.begin());
  return kLevels[static_cast<std::size_t>((at + step + 3) % 3)];
}

// remember_way() writes these words to the settings document and remembered_way() compares against
// them. A changed word would make an older file read as two players.
const char* kind_word(WayToPlay::Kind kind) {
  switch (kind) {
    case WayToPlay::Kind::TwoPlayers:
      return "two";
    case WayToPlay::Kind::AgainstComputer:
      return "computer";
    case WayToPlay::Kind::Demonstration:
      return "demonstration";
    case WayToPlay::Kind::HostOnline:
      return "host";
    case WayToPlay::Kind::JoinOnline:
      return "join";
    case WayToPlay::Kind::WatchOnline:
      return "watch";
    case WayToPlay::Kind::Replay:
      return "replay";
  }
  return "two";
}

}  // namespace

// The computer gets the cycle the person does not steer. Any your_cycle but 2 counts as 1, so the
// answer is then "2".
std::string WayToPlay::computer_cycles() const {
  switch (kind) {
    case Kind::AgainstComputer:
      return your_cycle == 2 ? "1" : "2";
    case Kind::Demonstration:
      return "both";
    default:
      return {};
  }
}

MenuModel::MenuModel(MenuOffer offer, const WayToPlay& last, const MenuSettings& settings)
    : offer_(std::move(offer)), settings_(settings), computer_way_(last) {
  // The kind is forced because choose() hands this whole record back on PLAY, whatever way was
  // last played.
  computer_way_.kind = WayToPlay::Kind::AgainstComputer;
  // The last level counts only if the last match was against the computer; otherwise the level
  // from the settings stands. The side is carried over from `last` either way.
  if (last.kind != WayToPlay::Kind::AgainstComputer) computer_way_.level = settings_.level;
  // `place` holds either an address or a match code, and an empty relay is what marks an address.
  // Each goes back to its own typing line, ready to be used again.
  if (last.kind == WayToPlay::Kind::JoinOnline && last.relay.empty()) address_ = last.place;
  if ((last.kind == WayToPlay::Kind::JoinOnline && !last.relay.empty()) ||
      last.kind == WayToPlay::Kind::WatchOnline) {
    code_ = last.place;
  }
  const int last_action = [&] {
    switch (last.kind) {
      case WayToPlay::Kind::AgainstComputer:
        return kComputer;
      case WayToPlay::Kind::Demonstration:
        return kDemonstration;
      case WayToPlay::Kind::HostOnline:
      case WayToPlay::Kind::JoinOnline:
      case WayToPlay::Kind::WatchOnline:
        return kOnline;
      case WayToPlay::Kind::Replay:
        return kReplay;
      default:
        return kTwoPlayers;
    }
  }();
  // page_ already has its default, Main, so items() gives the main page here. The line is looked
  // up by its action because its index moves: replay is at index 5 with ONLINE shown and at 4
  // without it. If the last way has no line in this offer, the first line stays selected.
  const std::vector<Item> main = items();
  for (std::size_t i = 0; i < main.size(); ++i) {
    if (main[i].action == last_action) main_selected_ = static_cast<int>(i);
  }
  selected_ = main_selected_;
}

// The typed address, the typed code and the computer's level and side are kept. The line selected
// is the one saved when the main page was last left through a choice, not one merely moved to
// before Esc.
void MenuModel::reopen() {
  page_ = Page::Main;
  selected_ = main_selected_;
  notice_.clear();
}

// Decided by the action of the selected line, so the same digit key types on a JOIN or WATCH line
// and chooses a line elsewhere.
bool MenuModel::typing_address() const {
  const std::vector<Item> lines = items();
  if (page_ != Page::Online || selected_ >= static_cast<int>(lines.size())) return false;
  const int action = lines[static_cast<std::size_t>(selected_)].action;
  return action == kJoin || action == kJoinCode || action == kWatchCode;
}

// Builds the page's lines afresh from the current state at each call. selected_ is an index into
// this list, so the order here is what the arrows, digits and pointer act on. ESC BACK comes last
// on each page but the main one, and press() counts on that in the replay list.
std::vector<MenuModel::Item> MenuModel::items() const {
  std::vector<Item> lines;
  switch (page_) {
    case Page::Main:
      lines.push_back({"ESC RESUME", 0, kResume});
      lines.push_back({"1 TWO PLAYERS ON THIS KEYBOARD", '1', kTwoPlayers});
      lines.push_back({"2 AGAINST THE COMPUTER", '2', kComputer});
      lines.push_back({"3 WATCH THE COMPUTER PLAY", '3', kDemonstration});
      // The main page's digits are fixed: without this line they run 3, 5, 6, though the indexes
      // close up.
      if (offer_.can_go_online) lines.push_back({"4 ONLINE", '4', kOnline});
      lines.push_back({"5 REPLAY A MATCH", '5', kReplay});
      lines.push_back({"6 SETTINGS", '6', kSettings});
      if (offer_.can_quit) lines.push_back({"7 QUIT", '7', kQuit});
      break;
    case Page::Computer: {
      const int side = computer_way_.your_cycle == 2 ? 1 : 0;
      lines.push_back({"1 LEVEL: " + upper(computer_way_.level), '1', kLevel});
      lines.push_back({std::string("2 YOUR SIDE: ") + (side == 1 ? "RIGHT, " : "LEFT, ") +
                           upper(offer_.cycle_keys[static_cast<std::size_t>(side)]),
                       '2', kSide});
      lines.push_back({"3 PLAY", '3', kPlayComputer});
      lines.push_back({"ESC BACK", 0, kBack});
      break;
    }
    // Here the digits are handed out as lines are added, so they have no gaps. With direct_online
    // the relay's host line is 3; without it, 1.
    case Page::Online: {
      char digit = '1';
      const auto add = [&](const std::string& text, int action) {
        lines.push_back({std::string(1, digit) + " " + text, digit, action});
        ++digit;
      };
      if (offer_.direct_online) {
        add("HOST A GAME ON PORT " + offer_.default_port, kHost);
        add("JOIN: " + address_ + "_", kJoin);
      }
      add("HOST THROUGH THE RELAY", kHostRelay);
      // The join and watch lines share code_, so a code typed on one shows on the other as well.
      add("JOIN BY CODE: " + code_ + "_", kJoinCode);
      if (offer_.can_watch) add("WATCH BY CODE: " + code_ + "_", kWatchCode);
      lines.push_back({"ESC BACK", 0, kBack});
      break;
    }
    case Page::Replay: {
      const int count = static_cast<int>(offer_.matches.size());
      // One past the last match shown. With 12 matches and first_match_ at 3 this is min(12, 12),
      // so indexes 3 to 11 are listed.
      const int last = std::min(count, first_match_ + kMatchesShown);
      for (int i = first_match_; i < last; ++i) {
        // The digit counts from the top of the visible part while the action holds the place in
        // the full list: with first_match_ at 3, index 5 gets digit 3 and action 1005.
        const char digit = static_cast<char>('1' + (i - first_match_));
        lines.push_back(
            {std::string(1, digit) + " " + upper(offer_.matches[static_cast<std::size_t>(i)].label),
             digit, kMatch + i});
      }
      lines.push_back({"ESC BACK", 0, kBack});
      break;
    }
    case Page::Settings:
      lines.push_back({"1 KEYS: " + upper(settings_.keys), '1', kKeys});
      lines.push_back({std::string("2 SOUND: ") + (settings_.sound ? "ON" : "OFF"), '2', kSound});
      lines.push_back(
          {std::string("3 PICTURE: ") + (settings_.square_pixels ? "SQUARE PIXELS" : "4:3"), '3',
           kPicture});
      lines.push_back({"4 COMPUTER LEVEL: " + upper(settings_.level), '4', kSettingsLevel});
      lines.push_back({"ESC BACK", 0, kBack});
      break;
  }
  return lines;
}

// Adds the title and hint to the lines of items(). The rows follow the order of items(), but a row
// that cannot be chosen may stand before them, so a row number is not always an index into
// items().
MenuView MenuModel::view() const {
  MenuView view;
  switch (page_) {
    case Page::Main:
      view.title = "MENU";
      view.hint = "ARROWS AND ENTER, OR A DIGIT";
      break;
    case Page::Computer:
      view.title = "AGAINST THE COMPUTER";
      view.hint = "LEFT AND RIGHT CHANGE A LINE";
      break;
    case Page::Online:
      view.title = "ONLINE";
      // The notice wins over the typing hint, since it is set while a line such as JOIN BY CODE
      // may still be selected.
      if (!notice_.empty()) {
        view.hint = notice_;
      } else if (typing_address()) {
        const bool code = items()[static_cast<std::size_t>(selected_)].action != kJoin;
        view.hint = code ? "TYPE THE MATCH CODE, THEN ENTER" : "TYPE HOST[:PORT], THEN ENTER";
      } else {
        view.hint = "ARROWS AND ENTER";
      }
      break;
    case Page::Replay:
      view.title = "REPLAY A MATCH";
      if (offer_.matches.empty()) {
        // This row is not in items(), so ESC BACK is row 1 of the view but item 0. point_at()
        // makes up for the difference.
        view.lines.push_back({"NO MATCHES KEPT YET", false, false});
        view.hint = "PLAY ONE, AND IT IS KEPT HERE";
      } else {
        // Counted from 1 for the reader: 12 matches with first_match_ at 3 give "4-12 OF 12,
        // NEWEST FIRST".
        view.hint = std::to_string(first_match_ + 1) + "-" +
                    std::to_string(std::min<int>(static_cast<int>(offer_.matches.size()),
                                                 first_match_ + kMatchesShown)) +
                    " OF " + std::to_string(offer_.matches.size()) + ", NEWEST FIRST";
      }
      break;
    case Page::Settings:
      view.title = "SETTINGS";
      view.hint = "LEFT AND RIGHT CHANGE A LINE";
      break;
  }
  const std::vector<Item> lines = items();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    view.lines.push_back({lines[i].text, true, static_cast<int>(i) == selected_});
  }
  return view;
}

// The main page's selection must be saved before page_ and selected_ are overwritten, or back()
// would have no line to return to.
void MenuModel::go_to(Page page) {
  if (page_ == Page::Main) main_selected_ = selected_;
  notice_.clear();
  page_ = page;
  selected_ = 0;
  first_match_ = 0;
}

// Esc on the main page resumes the game. Elsewhere it returns to the main page, and the empty
// outcome means Stay.
MenuOutcome MenuModel::back() {
  if (page_ == Page::Main) return {MenuOutcome::Kind::Resume, {}};
  notice_.clear();
  page_ = Page::Main;
  selected_ = main_selected_;
  return {};
}

// Carries out the line's action for Enter, a digit or a click. An empty outcome keeps the menu
// open.
MenuOutcome MenuModel::choose(int action) {
  switch (action) {
    case kResume:
      return {MenuOutcome::Kind::Resume, {}};
    case kQuit:
      return {MenuOutcome::Kind::Quit, {}};
    case kBack:
      return back();
    case kTwoPlayers:
      // Playing from the main page does not pass through go_to(), so the selection is saved here
      // for the next reopen().
      main_selected_ = selected_;
      return {MenuOutcome::Kind::Play, WayToPlay{}};
    case kDemonstration: {
      main_selected_ = selected_;
      WayToPlay way;
      way.kind = WayToPlay::Kind::Demonstration;
      way.level = settings_.level;
      return {MenuOutcome::Kind::Play, way};
    }
    case kComputer:
      go_to(Page::Computer);
      // This must follow go_to(), which sets selected_ to 0. It is the index of the PLAY line in
      // items() and has to move with it.
      selected_ = 2;  // PLAY: the level and side stand as they were last
      return {};
    case kOnline:
      go_to(Page::Online);
      return {};
    case kReplay:
      go_to(Page::Replay);
      return {};
    case kSettings:
      go_to(Page::Settings);
      return {};
    case kPlayComputer:
      return {MenuOutcome::Kind::Play, computer_way_};
    case kHost: {
      WayToPlay way;
      way.kind = WayToPlay::Kind::HostOnline;
      way.place = offer_.default_port;
      return {MenuOutcome::Kind::Play, way};
    }
    case kJoin: {
      // With nothing typed, choosing the line only leaves it selected, ready for typing.
      if (address_.empty()) return {};
      WayToPlay way;
      way.kind = WayToPlay::Kind::JoinOnline;
      way.place = address_;
      return {MenuOutcome::Kind::Play, way};
    }
    case kHostRelay:
    case kJoinCode:
    case kWatchCode: {
      // The relay is checked before the code, so the notice shows even when no code has been
      // typed.
      if (offer_.relay_url.empty()) {
        notice_ = offer_.no_relay_hint;
        return {};
      }
      // Hosting needs no code, and `place` then stays empty; joining and watching need one.
      if (action != kHostRelay && code_.empty()) return {};
      WayToPlay way;
      way.kind = action == kHostRelay  ? WayToPlay::Kind::HostOnline
                 : action == kJoinCode ? WayToPlay::Kind::JoinOnline
                                       : WayToPlay::Kind::WatchOnline;
      if (action != kHostRelay) way.place = code_;
      way.relay = offer_.relay_url;
      return {MenuOutcome::Kind::Play, way};
    }
    default:
      break;
  }
  if (action >= kMatch) {
    WayToPlay way;
    way.kind = WayToPlay::Kind::Replay;
    way.replay_file = offer_.matches[static_cast<std::size_t>(action - kMatch)].path;
    return {MenuOutcome::Kind::Play, way};
  }
  // What is left are the lines that hold a value, such as the level or the sound, so Enter on them
  // works like the right arrow.
  return change(action, 1);
}

// Left passes -1 and right 1, which matters only for the levels; the two-valued lines flip either
// way. Changes to the computer page's level and side return Stay because they are not part of
// MenuSettings, while the others report SettingsChanged.
MenuOutcome MenuModel::change(int action, int step) {
  switch (action) {
    case kLevel:
      computer_way_.level = next_level(computer_way_.level, step);
      return {};
    case kSide:
      computer_way_.your_cycle = computer_way_.your_cycle == 2 ? 1 : 2;
      return {};
    case kKeys:
      settings_.keys = settings_.keys == "arrows" ? "classic" : "arrows";
      // The computer page names the keys from offer_, so its text has to follow the preset. Only
      // cycle 2's keys differ between presets.
      offer_.cycle_keys[1] = cycle_keys_text(settings_.keys)[1];
      return {MenuOutcome::Kind::SettingsChanged, {}};
    case kSound:
      settings_.sound = !settings_.sound;
      return {MenuOutcome::Kind::SettingsChanged, {}};
    case kPicture:
      settings_.square_pixels = !settings_.square_pixels;
      return {MenuOutcome::Kind::SettingsChanged, {}};
    case kSettingsLevel:
      settings_.level = next_level(settings_.level, step);
      // The new default also replaces a level picked earlier on the computer page.
      computer_way_.level = settings_.level;
      return {MenuOutcome::Kind::SettingsChanged, {}};
    default:
      return {};
  }
}

// The lines and the action are taken before the key changes anything, so the key acts on the line
// that was selected when it was pressed.
MenuOutcome MenuModel::press(MenuKey key) {
  const std::vector<Item> lines = items();
  const int count = static_cast<int>(lines.size());
  const int action = lines[static_cast<std::size_t>(selected_)].action;
  switch (key) {
    case MenuKey::Up:
      // At the top of the visible part with more matches above, the list scrolls and the selection
      // stays on row 0. Otherwise the selection moves and wraps: from 0 among 10 lines it goes to
      // (0 + 10 - 1) % 10 = 9.
      if (page_ == Page::Replay && selected_ == 0 && first_match_ > 0) {
        --first_match_;
      } else {
        selected_ = (selected_ + count - 1) % count;
      }
      return {};
    case MenuKey::Down:
      // count - 2 is the last match shown, as ESC BACK takes count - 1. With 12 matches the list
      // scrolls there until first_match_ is 3, when 3 + 9 is no longer below 12, and the next
      // press moves on to ESC BACK.
      if (page_ == Page::Replay && selected_ == count - 2 &&
          first_match_ + kMatchesShown < static_cast<int>(offer_.matches.size())) {
        ++first_match_;
      } else {
        selected_ = (selected_ + 1) % count;
      }
      return {};
    case MenuKey::Left:
      return change(action, -1);
    case MenuKey::Right:
      return change(action, 1);
    case MenuKey::Enter:
      return choose(action);
    case MenuKey::Back:
      return back();
    case MenuKey::Backspace:
      if (typing_address()) {
        std::string& typed = action == kJoin ? address_ : code_;
        if (!typed.empty()) typed.pop_back();
      }
      return {};
  }
  return {};
}

// This and text() pass a digit to each other under opposite answers from typing_address(), so the
// call cannot go round in a loop.
MenuOutcome MenuModel::digit(int digit) {
  if (typing_address()) return text(static_cast<char>('0' + digit));
  const std::vector<Item> lines = items();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].digit != '0' + digit) continue;
    // Selected before it is chosen, because choose() and go_to() save selected_ as the main page's
    // line. A join line with nothing typed stays selected this way, and the next digits go into
    // it.
    selected_ = static_cast<int>(i);
    return choose(lines[i].action);
  }
  return {};
}

MenuOutcome MenuModel::text(char typed) {
  if (!typing_address()) {
    if (typed >= '0' && typed <= '9') return digit(typed - '0');
    return {};
  }
  const bool alphanumeric = std::isalnum(static_cast<unsigned char>(typed)) != 0;
  // The address is kept as typed; codes are turned to capitals. A character that does not fit, or
  // one past the length limit, is dropped without a message.
  if (items()[static_cast<std::size_t>(selected_)].action != kJoin) {
    // A match code: letters and digits, as the relay spells it.
    if (alphanumeric && code_.size() < kLongestCode) {
      code_ += static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
    }
    return {};
  }
  // Enough for host names, IPv4 addresses, a port after a colon and IPv6 addresses in brackets.
  const bool fits =
      alphanumeric || typed == '.' || typed == ':' || typed == '-' || typed == '[' || typed == ']';
  if (fits && address_.size() < kLongestAddress) address_ += typed;
  return {};
}

// Turns a row of the view into an index into items() by counting the selectable rows above it.
// With no matches kept, row 1 has only the note above it, so the index is 0. A row outside the
// view leaves the selection alone.
void MenuModel::point_at(int line) {
  const MenuView shown = view();
  if (line < 0 || line >= static_cast<int>(shown.lines.size())) return;
  if (!shown.lines[static_cast<std::size_t>(line)].selectable) return;
  int index = 0;
  for (int i = 0; i < line; ++i) index += shown.lines[static_cast<std::size_t>(i)].selectable;
  selected_ = index;
}

MenuOutcome MenuModel::pick(int line) {
  const int before = selected_;
  point_at(line);
  const MenuView shown = view();
  // point_at() does not say whether it accepted the row, so the test is made again here. Without
  // it a click on the note would choose whatever line was already selected.
  if (line < 0 || line >= static_cast<int>(shown.lines.size()) ||
      !shown.lines[static_cast<std::size_t>(line)].selectable) {
    selected_ = before;
    return {};
  }
  return choose(items()[static_cast<std::size_t>(selected_)].action);
}

// Each value falls back by itself: an unknown way leaves two players, an unknown level leaves
// "normal", and any side but "right" means cycle 1.
WayToPlay remembered_way(const SettingsDocument& document) {
  WayToPlay way;
  const std::string kind = document.value("menu", "way").value_or("two");
  for (WayToPlay::Kind candidate :
       {WayToPlay::Kind::TwoPlayers, WayToPlay::Kind::AgainstComputer,
        WayToPlay::Kind::Demonstration, WayToPlay::Kind::HostOnline, WayToPlay::Kind::JoinOnline,
        WayToPlay::Kind::WatchOnline, WayToPlay::Kind::Replay}) {
    if (kind == kind_word(candidate)) way.kind = candidate;
  }
  if (const std::optional<std::string> level = document.value("menu", "level")) {
    if (std::find(kLevels.begin(), kLevels.end(), *level) != kLevels.end()) way.level = *level;
  }
  way.your_cycle = document.value("menu", "side").value_or("left") == "right" ? 2 : 1;
  way.place = document.value("menu", "place").value_or("");
  way.relay = document.value("menu", "relay").value_or("");
  return way;
}

// The level and side are written only for a match against the computer, so other ways leave the
// earlier ones in the document for the next such match.
void remember_way(const WayToPlay& way, SettingsDocument& document) {
  document.set("menu", "way", kind_word(way.kind));
  if (way.kind == WayToPlay::Kind::AgainstComputer) {
    document.set("menu", "level", way.level);
    document.set("menu", "side", way.your_cycle == 2 ? "right" : "left");
  }
  if (way.kind == WayToPlay::Kind::JoinOnline || way.kind == WayToPlay::Kind::WatchOnline) {
    document.set("menu", "place", way.place);
    // An old relay entry has to go, or a directly joined address would be read back as a match
    // code.
    if (way.relay.empty()) {
      document.remove("menu", "relay");
    } else {
      document.set("menu", "relay", way.relay);
    }
  }
}

// Index 0 is cycle 1, whose keys are the same in both presets. Any preset but "arrows" gets the
// number keys.
std::array<std::string, 2> cycle_keys_text(const std::string& preset) {
  if (preset == "arrows") return {"W A Z D", "ARROW KEYS"};
  return {"W A Z D", "8 4 2 6"};
}

// Returns string literals, so the caller has nothing to free. Any `yours` but 0 and 1 counts as
// cycle 2. The key names must be changed together with those in cycle_keys_text().
const char* identity_note(int yours, const std::string& preset) {
  // The keys as cycle_keys_text says them, in whole lines: the page pays
  // for every byte of code.
  if (yours == 0) return "DEMONSTRATION";
  if (yours == 1) return "YOU: LEFT, W A Z D";
  return preset == "arrows" ? "YOU: RIGHT, ARROW KEYS" : "YOU: RIGHT, 8 4 2 6";
}

}  // namespace hosts::common
