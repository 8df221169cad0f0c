// The presets, the physical key names and what a map still leaves to the
// lock keys.
#include "hosts/common/key_map.hpp"

#include <algorithm>
#include <cctype>

#include "hosts/common/message_text.hpp"
#include "hosts/common/script.hpp"

namespace hosts::common {

namespace {

using services::Keystroke;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 may have.
std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// The spellings here are the canonical ones: canonical_key_name returns them and KeyMap stores its
// keys under them.
std::vector<std::string> make_physical_key_names() {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("KP") + c);
  for (const char* name :
       {"KPPeriod",  "KPEnter",    "KPPlus",  "KPMinus",   "KPStar",      "KPSlash",
        "Up",        "Down",       "Left",    "Right",     "Home",        "End",
        "PgUp",      "PgDn",       "Ins",     "Del",       "LeftCtrl",    "RightCtrl",
        "LeftShift", "RightShift", "LeftAlt", "RightAlt",  "Space",       "Enter",
        "Tab",       "Backspace",  "Minus",   "Equals",    "LeftBracket", "RightBracket",
        "Backslash", "Semicolon",  "Quote",   "Backquote", "Comma",       "Period",
        "Slash",     "F1",         "F2",      "F3",        "F4",          "F5",
        "F6",        "F7",         "F8",      "F9",        "F10"}) {
    names.emplace_back(name);
  }
  return names;
}

// One row per player, its columns in the order of CycleRole's enumerators, since game_key uses the
// role's number as the index. A change to the enum's order must be made here too.
constexpr char kPlayerKeys[2][6] = {{'W', 'Z', 'A', 'D', 'Q', 'E'}, {'8', '2', '4', '6', '7', '9'}};
// The letters the game takes only in upper case, apart from steering.
constexpr char kAnswerKeys[] = {'R', 'B', 'Y', 'N'};

bool is_upper_letter(Keystroke keystroke) {
  return keystroke.code >= 'A' && keystroke.code <= 'Z';
}
bool is_digit(Keystroke keystroke) {
  return keystroke.code >= '0' && keystroke.code <= '9';
}

}  // namespace

std::string_view role_name(CycleRole role) {
  switch (role) {
    case CycleRole::Up:
      return "up";
    case CycleRole::Down:
      return "down";
    case CycleRole::Left:
      return "left";
    case CycleRole::Right:
      return "right";
    case CycleRole::Slower:
      return "slower";
    case CycleRole::Faster:
      return "faster";
  }
  return "";
}

Keystroke game_key(int player, CycleRole role) {
  // Any number other than 2 counts as player 1, so the index stays within the table.
  const int index = player == 2 ? 1 : 0;
  return Keystroke::character(
      static_cast<std::uint8_t>(kPlayerKeys[index][static_cast<int>(role)]));
}

const std::vector<std::string>& physical_key_names() {
  // Built at the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<std::string> names = make_physical_key_names();
  return names;
}

std::optional<std::string> canonical_key_name(std::string_view name) {
  // Both sides are lowered for the comparison, but the table's own spelling is returned: "kp8"
  // gives "KP8".
  const std::string wanted = lower(name);
  for (const std::string& known : physical_key_names()) {
    if (lower(known) == wanted) return known;
  }
  return std::nullopt;
}

bool is_physical_key(std::string_view name) {
  return canonical_key_name(name).has_value();
}

const std::vector<std::string>& key_preset_names() {
  static const std::vector<std::string> names = {"classic", "arrows"};
  return names;
}

std::optional<KeyMap> KeyMap::preset(std::string_view name) {
  KeyMap map;
  // Classic leaves mapped_ empty, which means that every key types as the PC keyboard would.
  if (name == "classic") {
    map.preset_name_ = "classic";
    return map;
  }
  if (name == "arrows") {
    map.preset_name_ = "arrows";
    // In CycleRole's order, as the loop indexes it by role: Up types '8', RightCtrl '7' (slower)
    // and RightShift '9' (faster).
    const char* keys[6] = {"Up", "Down", "Left", "Right", "RightCtrl", "RightShift"};
    for (const CycleRole role : kCycleRoles) {
      map.mapped_[keys[static_cast<int>(role)]] = game_key(2, role);
    }
    return map;
  }
  return std::nullopt;
}

KeyMap KeyMap::built(std::string_view name,
                     const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::optional<KeyMap> map = preset(name);
  // The classic preset always exists, so the map can be dereferenced from here on.
  if (!map) map = preset("classic");
  // The returned message is dropped; a wrong override has changed nothing by then. When two
  // overrides name the same key, the later one wins.
  for (const auto& [key, spelling] : overrides) map->override_key(key, spelling);
  return *map;
}

// Both names are checked before mapped_ is touched, so a call that returns a message leaves the
// map as it was.
std::string KeyMap::override_key(std::string_view key, std::string_view spelling) {
  const std::optional<std::string> name = canonical_key_name(key);
  if (!name) return common::quoted(key) + " is not a key a map can name";
  if (spelling == "none") {
    // This removes a preset's entry as well: on arrows, "none" for Up takes the '8' away from it.
    mapped_.erase(*name);
    return "";
  }
  const std::optional<Keystroke> keystroke = keystroke_from_spelling(spelling);
  if (!keystroke) {
    return common::quoted(spelling) +
           " is not a key to type (a character such as W or 8, Enter, F1, code:N, ext:N, or "
           "none)";
  }
  mapped_[*name] = *keystroke;
  return "";
}

// The key is looked up exactly as spelled, without canonical_key_name, so "kp8" finds nothing
// where "KP8" would.
std::optional<Keystroke> KeyMap::mapped(std::string_view key) const {
  const auto found = mapped_.find(std::string(key));
  if (found == mapped_.end()) return std::nullopt;
  return found->second;
}

// Several keys may type the same keystroke; they come in the map's sorted order of names.
std::vector<std::string> KeyMap::mapped_sources(Keystroke keystroke) const {
  std::vector<std::string> keys;
  for (const auto& [key, typed] : mapped_) {
    if (typed == keystroke) keys.push_back(key);
  }
  return keys;
}

// An upper-case letter comes from its own key with CapsLock, a digit from the top row without a
// lock and from the keypad with NumLock: '8' gives "8" and "KP8". Other keystrokes give an empty
// list.
std::vector<KeyMap::TypedSource> KeyMap::typed_sources(Keystroke keystroke) const {
  std::vector<TypedSource> sources;
  auto add_if_free = [&](const std::string& key, const char* lock) {
    // A mapped key types its mapped keystroke instead of its own character, so it no longer counts
    // as a source here.
    if (!mapped_.contains(key)) sources.push_back({key, lock});
  };
  if (is_upper_letter(keystroke)) {
    add_if_free(std::string(1, static_cast<char>(keystroke.code)), "CapsLock");
  } else if (is_digit(keystroke)) {
    add_if_free(std::string(1, static_cast<char>(keystroke.code)), "");
    add_if_free("KP" + std::string(1, static_cast<char>(keystroke.code)), "NumLock");
  }
  return sources;
}

// On classic, player 1 and the answers need CapsLock and player 2 needs NumLock. On arrows player
// 2 needs no lock, because each of that player's roles has a mapped key.
LockNeeds KeyMap::lock_needs() const {
  LockNeeds needs;
  for (int player = 1; player <= 2; ++player) {
    for (const CycleRole role : kCycleRoles) {
      const Keystroke keystroke = game_key(player, role);
      // A mapped key types its keystroke whatever the locks do, so one is enough to free this role
      // of any lock.
      if (!mapped_sources(keystroke).empty()) continue;
      for (const TypedSource& source : typed_sources(keystroke)) {
        if (source.lock == std::string_view("CapsLock")) needs.caps_for_player[player - 1] = true;
        // The keypad sets this even though the top row's digit works without a lock.
        if (source.lock == std::string_view("NumLock")) needs.num_for_player[player - 1] = true;
      }
    }
  }
  for (const char answer : kAnswerKeys) {
    const Keystroke keystroke = Keystroke::character(static_cast<std::uint8_t>(answer));
    // The answers are all upper-case letters, whose only typed source needs CapsLock, so finding a
    // source is enough. A letter whose own key is mapped to something else has none, and asks for
    // no lock.
    if (mapped_sources(keystroke).empty() && !typed_sources(keystroke).empty()) {
      needs.caps_for_answers = true;
    }
  }
  return needs;
}

// Mapped keys come first, then the keys as typed: on arrows, player 2's up reads "Up/8/KP8".
// "(none)" means that no key reaches the role.
std::string KeyMap::describe(int player, CycleRole role) const {
  const Keystroke keystroke = game_key(player, role);
  std::string text;
  auto add = [&](const std::string& key) { text += (text.empty() ? "" : "/") + key; };
  for (const std::string& key : mapped_sources(keystroke)) add(key);
  for (const TypedSource& source : typed_sources(keystroke)) add(source.key);
  return text.empty() ? "(none)" : text;
}

std::string KeyMap::describe_all() const {
  std::string text = "Keys in play (key map " + preset_name_ + "):\n";
  for (int player = 1; player <= 2; ++player) {
    std::string line = "  Player " + std::to_string(player) + ":";
    // Gathered over all six roles, so that each lock's note is printed at most once per player.
    bool caps = false;
    bool num = false;
    for (const CycleRole role : kCycleRoles) {
      line += (role == CycleRole::Up ? " " : ", ") + describe(player, role) + " " +
              std::string(role_name(role));
      // Unlike lock_needs, this also counts roles that have a mapped key, because describe lists
      // their typed keys too: on arrows, player 2 still gets the NumLock note for the keypad.
      for (const TypedSource& source : typed_sources(game_key(player, role))) {
        caps = caps || source.lock == std::string_view("CapsLock");
        num = num || source.lock == std::string_view("NumLock");
      }
    }
    if (caps) line += "\n            (the letters with CapsLock on)";
    if (num) line += "\n            (KP: the keypad, with NumLock on)";
    text += line + "\n";
  }
  return text;
}

}  // namespace hosts::common
