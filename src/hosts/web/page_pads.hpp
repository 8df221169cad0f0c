// Gamepads in the page: the browser's Gamepad API as web/menu.js reads it
// (buttons by their place, named as the pad map names them, and the left
// stick's position), turned into the game's keys by the same pad map the
// window uses (hosts/common/pad_map.hpp): which cycle each pad steers, what
// each button does, the stick as four direction presses. So the type-ahead,
// and any recording, holds keys and never pad events.
#pragma once

#include <array>
#include <optional>

#include "hosts/common/menu_model.hpp"
#include "hosts/common/pad_map.hpp"
#include "hosts/web/web_page.hpp"
#include "services/keyboard.hpp"

namespace hosts::web {

// The name a PadButton request gives for the left stick; its text is then
// "PAD X Y" with the axes from -32768 to 32767, y growing downwards.
inline constexpr const char* kLeftStick = "leftstick";

class PagePads {
 public:
  // The pads the page follows (the Gamepad API's standard layout has four).
  static constexpr int kPads = 4;

  explicit PagePads(common::PadMap map = {}) : map_(std::move(map)) {}

  // The keystroke a PadButton request types when the computer steers
  // `computer_cycle` (0 none, 1 or 2, 3 both), or nullopt (a pad that
  // steers nothing, a button that does nothing, a stick not pushed far
  // enough, a request that makes no sense).
  std::optional<services::Keystroke> keystroke(const PageRequest& request, int computer_cycle);

  // The menu key a PadButton request gives while the menu is open: either
  // pad's directions move, its Enter chooses.
  std::optional<common::MenuKey> menu_key(const PageRequest& request);

 private:
  // The pad's number and the cycle it steers; nullopt for a bad number.
  std::optional<services::Keystroke> pressed(const PageRequest& request, int cycle_of_pad0,
                                             int computer_cycle);

  common::PadMap map_;
  std::array<common::StickDirections, kPads> sticks_{};
};

}  // namespace hosts::web
