// The key map: which physical key types which of the game's key strings.
// Keys the map names type their key string whatever the lock and shift keys
// do; every other key types as the PC keyboard would (letters follow
// CapsLock and Shift, the keypad follows NumLock). Presets: `classic`, the
// PC's keys as they are, and `arrows`, player 2 on the arrow keys with
// Right Ctrl and Right Shift for slower and faster. Single keys may be
// overridden on top of either.
//
// Physical keys are named by their place on a US keyboard ("W", "8", "KP8",
// "Up", "RightCtrl"), so a map means the same on any layout. The map also
// says which lock keys each player's keys still need, for the window's note.
//
// Pure: names and keystrokes only; no SDL, no files.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/keyboard.hpp"

namespace hosts::common {

// What a player's keys do in play, in the order the help lists them.
enum class CycleRole { Up, Down, Left, Right, Slower, Faster };
inline constexpr std::array<CycleRole, 6> kCycleRoles = {CycleRole::Up,     CycleRole::Down,
                                                         CycleRole::Left,   CycleRole::Right,
                                                         CycleRole::Slower, CycleRole::Faster};
std::string_view role_name(CycleRole role);  // "up", "down", ..., "faster"

// The key string the game takes for `role` of player 1 or 2 ("W", "8", ...).
services::Keystroke game_key(int player, CycleRole role);

// Whether `name` is a physical key a map can name; the names compare
// without regard to case. `canonical_key_name` spells it as the help does.
bool is_physical_key(std::string_view name);
std::optional<std::string> canonical_key_name(std::string_view name);
// Every physical key name, for messages.
const std::vector<std::string>& physical_key_names();

// The presets by name.
const std::vector<std::string>& key_preset_names();  // {"classic", "arrows"}

// Which lock keys a player's (or the answers') keys need to reach the game.
struct LockNeeds {
  std::array<bool, 2> caps_for_player{};  // players 1 and 2 steer with letters as typed
  std::array<bool, 2> num_for_player{};   // ... with the keypad's digits as typed
  bool caps_for_answers = false;          // R, B and the replay answers Y and N as typed
  bool operator==(const LockNeeds&) const = default;
};

class KeyMap {
 public:
  // The preset `name`; nullopt if there is none of that name.
  static std::optional<KeyMap> preset(std::string_view name);
  // The preset `name` (classic when there is none of that name) with the
  // overrides (key, spelling) laid over it; overrides that are wrong are
  // left out (the settings file reports them as it is read).
  static KeyMap built(std::string_view name,
                      const std::vector<std::pair<std::string, std::string>>& overrides);

  // Overrides one key: `key` (a physical key name) types `spelling` (a key
  // script spelling: "8", "W", "Enter", "ext:72"), or "none" for the key's
  // own keystroke again. Returns a message saying what is wrong, or "".
  std::string override_key(std::string_view key, std::string_view spelling);

  // The keystroke a mapped key types; nullopt for a key that types as the
  // PC keyboard would. `key` is a canonical physical key name.
  std::optional<services::Keystroke> mapped(std::string_view key) const;

  const std::string& preset_name() const { return preset_name_; }
  LockNeeds lock_needs() const;

  // How `player` reaches each role, for --help and --print-keys, e.g.
  // "W (CapsLock on)", "8 or KP8 (NumLock on)", "Up".
  std::string describe(int player, CycleRole role) const;
  // The whole map as lines for --print-keys and --help.
  std::string describe_all() const;

 private:
  // The keys as typed that give `keystroke`, with the lock each needs.
  struct TypedSource {
    std::string key;
    std::string lock;  // "" when no lock is needed
  };
  std::vector<TypedSource> typed_sources(services::Keystroke keystroke) const;
  std::vector<std::string> mapped_sources(services::Keystroke keystroke) const;

  std::string preset_name_;
  std::map<std::string, services::Keystroke> mapped_;  // canonical key name -> keystroke
};

}  // namespace hosts::common
