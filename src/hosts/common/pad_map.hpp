// Gamepads as the game's keys: which cycle each pad steers, what each
// button does, and the left stick turned into the four direction presses.
// Every pad input ends as the key string of its cycle's key (or Enter), so
// the type-ahead, and any recording, holds keys and never pad events.
//
// Buttons are named as SDL's game controller mapping names them ("a",
// "start", "dpup", "leftshoulder"), by their place on the pad: "a" is the
// south button whatever the pad prints on it.
//
// Pure: no SDL, no clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/key_map.hpp"
#include "hosts/common/menu_model.hpp"
#include "services/keyboard.hpp"

namespace hosts::common {

// What a pad button gives: a role of the pad's own cycle, or one fixed key.
struct PadAction {
  std::optional<CycleRole> role;  // set: the pad's cycle's key for this role
  services::Keystroke key{};      // otherwise this keystroke (Enter by default)
  bool operator==(const PadAction&) const = default;
};

// The button names a pad map knows, in SDL's spelling.
const std::vector<std::string>& pad_button_names();

class PadMap {
 public:
  // D-pad for direction, left and right shoulder for slower and faster,
  // the south button and Start for Enter.
  PadMap();
  // The default layout with the overrides (button, value) laid over it;
  // overrides that are wrong are left out (the settings file reports them).
  static PadMap built(const std::vector<std::pair<std::string, std::string>>& overrides);

  // Overrides one button: `button` (a pad button name) gives `value`, a
  // role ("up", ..., "faster"), a key spelling ("Enter", "Y", "N"), or
  // "none". Returns a message saying what is wrong, or "".
  std::string override_button(std::string_view button, std::string_view value);

  std::optional<PadAction> action(std::string_view button) const;

  // The keystroke a press of `button` types for a pad that steers `cycle`
  // (1 or 2; 0 for a pad that steers none, which still gives its fixed keys).
  std::optional<services::Keystroke> keystroke(std::string_view button, int cycle) const;

  // One line for the help: what the pads do.
  std::string describe() const;

 private:
  std::vector<std::pair<std::string, PadAction>> actions_;
};

// Which cycle the pad connected `pad_index`-th (0: the first still plugged
// in) steers: the first pad cycle 1 and the second cycle 2, or, when the
// computer plays one cycle (`computer_cycle` 1 or 2), the first pad the
// person's cycle. 0 when the pad steers none (a third pad, or both cycles
// the computer's: `computer_cycle` 3).
int cycle_for_pad(int pad_index, int computer_cycle);

// The left stick as four direction buttons: a push past half-way in one
// direction presses it once; the stick must come back near the centre (or
// turn to another direction) before it presses again.
class StickDirections {
 public:
  static constexpr int kPressAt = 16'384;   // of 32,767
  static constexpr int kReleaseAt = 8'192;  // back near the centre

  // The new position of the stick's axes (-32,768..32,767, y growing
  // downwards); the direction it has just been pushed to, if any.
  std::optional<CycleRole> move(int x, int y);

 private:
  std::optional<CycleRole> held_;
};

// The menu key a gamepad's keystroke gives: its cycle's up, down, left and
// right (of either cycle), and Enter (the south button and Start).
std::optional<MenuKey> menu_key_for_pad(const services::Keystroke& keystroke);

}  // namespace hosts::common
