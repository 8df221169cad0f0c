// The page's gamepads as the game's keys.
#include "hosts/web/page_pads.hpp"

#include <cstdlib>
#include <string>

#include "hosts/common/key_map.hpp"

namespace hosts::web {

namespace {

// A whole number from `text` at `at` (moved past it), or nullopt.
std::optional<long> number_at(const std::string& text, std::size_t& at) {
  // strtol skips the spaces before a number, so calls in a row read "1 0 -32768" as 1, 0 and
  // -32768, each going on from where `at` was left.
  const char* start = text.c_str() + at;
  char* end = nullptr;
  const long value = std::strtol(start, &end, 10);
  if (end == start) return std::nullopt;
  at += static_cast<std::size_t>(end - start);
  return value;
}

}  // namespace

std::optional<services::Keystroke> PagePads::pressed(const PageRequest& request, int menu_cycle,
                                                     int computer_cycle) {
  std::size_t at = 0;
  const std::optional<long> pad = number_at(request.text, at);
  // This range also guards the index into `sticks_` below.
  if (!pad || *pad < 0 || *pad >= kPads) return std::nullopt;
  int cycle = common::cycle_for_pad(static_cast<int>(*pad), computer_cycle);
  if (menu_cycle != 0) cycle = cycle == 0 ? menu_cycle : cycle;
  if (request.name != kLeftStick) {
    // A button's text is the pad's number alone; anything after it refuses the request.
    if (at != request.text.size()) return std::nullopt;
    return map_.keystroke(request.name, cycle);
  }
  const std::optional<long> x = number_at(request.text, at);
  const std::optional<long> y = number_at(request.text, at);
  // Checked as long before the casts to int, and before the stick's state is touched: a number too
  // large for strtol comes back as the type's limit and fails here.
  if (!x || !y || at != request.text.size() || *x < -32768 || *x > 32767 || *y < -32768 ||
      *y > 32767) {
    return std::nullopt;
  }
  const std::optional<common::CycleRole> role =
      sticks_[static_cast<std::size_t>(*pad)].move(static_cast<int>(*x), static_cast<int>(*y));
  // The stick has taken its new position by now, even for a pad that steers nothing.
  if (!role || cycle == 0) return std::nullopt;
  return common::game_key(cycle, *role);
}

std::optional<services::Keystroke> PagePads::keystroke(const PageRequest& request,
                                                       int computer_cycle) {
  return pressed(request, 0, computer_cycle);
}

std::optional<common::MenuKey> PagePads::menu_key(const PageRequest& request) {
  // Every pad steers the menu, even one that steers no cycle in play.
  const std::optional<services::Keystroke> keystroke = pressed(request, 1, 0);
  if (!keystroke) return std::nullopt;
  return common::menu_key_for_pad(*keystroke);
}

}  // namespace hosts::web
