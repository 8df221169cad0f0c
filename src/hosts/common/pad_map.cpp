// The default pad layout, its overrides and the stick's hysteresis.
#include "hosts/common/pad_map.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "hosts/common/message_text.hpp"
#include "hosts/common/pc_key_codes.hpp"
#include "hosts/common/script.hpp"

namespace hosts::common {

namespace {

// Turns gamepad input into the keystrokes a keyboard player would type. PadMap starts from a
// default table of button and action pairs, which overrides edit one button at a time. A press is
// looked up there and, when its action is a role, resolved through game_key for the cycle that
// cycle_for_pad gave the pad. Stick positions become the same roles, with the held direction as
// their only state, and menus translate finished keystrokes back into menu keys.
constexpr std::uint8_t kEnter = 13;

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
// non-ASCII byte can be.
std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

// Names stay in lower case, since override_button lowers its input before searching this list.
const std::vector<std::string>& pad_button_names() {
  static const std::vector<std::string> names = {"a",
                                                 "b",
                                                 "x",
                                                 "y",
                                                 "back",
                                                 "guide",
                                                 "start",
                                                 "leftstick",
                                                 "rightstick",
                                                 "leftshoulder",
                                                 "rightshoulder",
                                                 "dpup",
                                                 "dpdown",
                                                 "dpleft",
                                                 "dpright"};
  return names;
}

PadMap::PadMap() {
  actions_ = {
      {"dpup", {CycleRole::Up, {}}},
      {"dpdown", {CycleRole::Down, {}}},
      {"dpleft", {CycleRole::Left, {}}},
      {"dpright", {CycleRole::Right, {}}},
      {"leftshoulder", {CycleRole::Slower, {}}},
      {"rightshoulder", {CycleRole::Faster, {}}},
      {"a", {std::nullopt, services::Keystroke::character(kEnter)}},
      {"start", {std::nullopt, services::Keystroke::character(kEnter)}},
  };
}

PadMap PadMap::built(const std::vector<std::pair<std::string, std::string>>& overrides) {
  PadMap map;
  for (const auto& [button, value] : overrides) map.override_button(button, value);
  return map;
}

std::string PadMap::override_button(std::string_view button, std::string_view value) {
  const std::string name = lower(button);
  const auto& names = pad_button_names();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    return common::quoted(button) + " is not a pad button (a, b, x, y, back, start, dpup, " +
           "dpdown, dpleft, dpright, leftshoulder, rightshoulder, ...)";
  }
  // Dropping the old entry before adding one keeps at most one action per button, so action() can
  // stop at its first match. An overridden button moves to the end of the list, and describe()
  // shows it there.
  std::erase_if(actions_, [&](const auto& entry) { return entry.first == name; });
  if (value == "none") return "";
  for (const CycleRole role : kCycleRoles) {
    if (value == role_name(role)) {
      actions_.push_back({name, {role, {}}});
      return "";
    }
  }
  const std::optional<services::Keystroke> key =
      value == "enter" ? services::Keystroke::character(kEnter) : keystroke_from_spelling(value);
  if (!key) {
    return common::quoted(value) +
           " is not what a button can do (up, down, left, right, slower, faster, a key such as "
           "Enter or Y, or none)";
  }
  actions_.push_back({name, {std::nullopt, *key}});
  return "";
}

// Compares the name exactly, without the lowering that override_button does.
std::optional<PadAction> PadMap::action(std::string_view button) const {
  for (const auto& [name, action] : actions_) {
    if (name == button) return action;
  }
  return std::nullopt;
}

std::optional<services::Keystroke> PadMap::keystroke(std::string_view button, int cycle) const {
  const std::optional<PadAction> found = action(button);
  if (!found) return std::nullopt;
  // Fixed keys return before the cycle is checked, so with cycle 0 the default "a" still types
  // Enter while "dpup" gives nothing.
  if (!found->role) return found->key;
  if (cycle != 1 && cycle != 2) return std::nullopt;
  return game_key(cycle, *found->role);
}

std::string PadMap::describe() const {
  std::string text;
  for (const auto& [name, action] : actions_) {
    const std::string what =
        action.role ? std::string(role_name(*action.role)) : spelling_of(action.key);
    text += (text.empty() ? "" : ", ") + name + " " + what;
  }
  return text + ", left stick steers";
}

// With computer_cycle 1, pad 0 steers cycle 2 and pad 1 steers none. Values other than 1 to 3
// count as no computer player.
int cycle_for_pad(int pad_index, int computer_cycle) {
  if (computer_cycle == 1) return pad_index == 0 ? 2 : 0;
  if (computer_cycle == 2) return pad_index == 0 ? 1 : 0;
  if (computer_cycle == 3) return 0;
  return pad_index == 0 ? 1 : pad_index == 1 ? 2 : 0;
}

std::optional<CycleRole> StickDirections::move(int x, int y) {
  const int ax = std::abs(x);
  const int ay = std::abs(y);
  // Both axes must be below kReleaseAt to release. For x at y 0: 20000 gives Right, 10000 and
  // 20000 again give nothing, 5000 releases, and the next 20000 gives Right once more.
  if (ax < kReleaseAt && ay < kReleaseAt) {
    held_.reset();
    return std::nullopt;
  }
  if (std::max(ax, ay) < kPressAt) return std::nullopt;
  // The larger axis wins and a tie goes sideways: (-20000, 20000) is Left.
  const CycleRole pushed = ax >= ay ? (x < 0 ? CycleRole::Left : CycleRole::Right)
                                    : (y < 0 ? CycleRole::Up : CycleRole::Down);
  // Only the same direction is suppressed, so swinging from Right straight to Down presses Down
  // without passing the centre.
  if (held_ == pushed) return std::nullopt;
  held_ = pushed;
  return pushed;
}

// Searches backwards from the keystroke, trying both cycles' direction keys, so overridden buttons
// work in menus too and either pad can steer them.
std::optional<MenuKey> menu_key_for_pad(const services::Keystroke& keystroke) {
  struct Direction {
    CycleRole role;
    MenuKey key;
  };
  for (const Direction direction :
       {Direction{CycleRole::Up, MenuKey::Up}, Direction{CycleRole::Down, MenuKey::Down},
        Direction{CycleRole::Left, MenuKey::Left}, Direction{CycleRole::Right, MenuKey::Right}}) {
    for (int player : {1, 2}) {
      if (game_key(player, direction.role) == keystroke) return direction.key;
    }
  }
  if (keystroke == services::Keystroke::character(pc_keys::kEnter)) return MenuKey::Enter;
  return std::nullopt;
}

}  // namespace hosts::common
