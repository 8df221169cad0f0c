// The PC keyboard's view of the page's key events. The scan codes are the
// PC's (the numbers its BIOS hands out with code 0 for an extended key).
#include "hosts/web/dom_keys.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "hosts/common/pc_characters.hpp"
#include "hosts/common/pc_key_codes.hpp"

namespace hosts::web {

namespace {

using services::Keystroke;

using namespace common::pc_keys;

// A cursor movement key by the browser's name for it (the keypad's digits
// with NumLock off are named so too): the plain scan code, and the one Ctrl
// gives (0 when Ctrl gives the plain code).
struct Movement {
  std::string_view name;
  std::uint8_t plain;
  std::uint8_t with_ctrl;
};
constexpr std::array<Movement, 10> kMovements = {{
    {"ArrowUp", 72, 0},
    {"ArrowDown", 80, 0},
    {"ArrowLeft", 75, 115},
    {"ArrowRight", 77, 116},
    {"Home", 71, 119},
    {"End", 79, 117},
    {"PageUp", 73, 132},
    {"PageDown", 81, 118},
    {"Insert", 82, 0},
    {"Delete", 83, 0},
}};

DomKeyResult one_key(Keystroke keystroke) {
  DomKeyResult result;
  result.keystrokes.push_back(keystroke);
  return result;
}

// "KeyA".."KeyZ" as 0..25.
std::optional<int> letter_place(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return code[3] - 'A';
  }
  return std::nullopt;
}

// "F1".."F10" as 0..9.
std::optional<int> function_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return std::nullopt;
  int number = 0;
  for (const char digit : key.substr(1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  if (number < 1 || number > 10) return std::nullopt;
  return number - 1;
}

// The one character `key` names, as the PC codes it; nullopt for a key
// name ("Shift", "Dead") or a character code page 437 lacks.
std::optional<std::uint8_t> typed_character(std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::size_t at = 0;
  const char32_t code_point = common::next_code_point(key, at);
  if (at != key.size()) return std::nullopt;
  return common::pc_code_of(code_point);
}

}  // namespace

DomKeyResult translate_dom_key(const DomKey& key) {
  DomKeyResult result;
  // The operating system's and the browser's own combinations stay theirs.
  if (key.meta) return result;

  if (key.alt && (key.key == "Enter")) {
    result.toggle_fullscreen = !key.repeat;
    return result;
  }
  // Ctrl+Break: browsers name it "Pause", or "Cancel" where the system
  // does; Ctrl+ScrollLock stands in on keyboards without a Pause key.
  if (key.ctrl && (key.key == "Pause" || key.key == "Cancel" || key.key == "ScrollLock" ||
                   key.code == "Pause" || key.code == "ScrollLock")) {
    result.break_key = !key.repeat;
    return result;
  }

  for (const Movement& movement : kMovements) {
    if (key.key != movement.name) continue;
    return one_key(Keystroke::extended(key.ctrl && movement.with_ctrl != 0 ? movement.with_ctrl
                                                                           : movement.plain));
  }
  if (const std::optional<int> index = function_key(key.key)) {
    const std::uint8_t base = key.alt     ? kScanAltF1
                              : key.ctrl  ? kScanCtrlF1
                              : key.shift ? kScanShiftF1
                                          : kScanF1;
    return one_key(Keystroke::extended(static_cast<std::uint8_t>(base + *index)));
  }
  if (key.key == "Enter") return one_key(Keystroke::character(key.ctrl ? kCtrlEnter : kEnter));
  if (key.key == "Escape") return one_key(Keystroke::character(kEscape));
  if (key.key == "Backspace") {
    return one_key(Keystroke::character(key.ctrl ? kCtrlBackspace : kBackspace));
  }
  if (key.key == "Tab") {
    return one_key(key.shift ? Keystroke::extended(kScanShiftTab) : Keystroke::character(kTab));
  }

  // Ctrl with Alt is AltGr on many systems: its characters come as text.
  if (key.ctrl && !key.alt) {
    if (const std::optional<int> letter = letter_place(key.code)) {
      return one_key(Keystroke::character(static_cast<std::uint8_t>(*letter + 1)));
    }
    if (key.code == "BracketLeft") return one_key(Keystroke::character(27));
    if (key.code == "Backslash") return one_key(Keystroke::character(28));
    if (key.code == "BracketRight") return one_key(Keystroke::character(29));
    return result;
  }
  if (key.alt && !key.ctrl) {
    if (const std::optional<int> letter = letter_place(key.code)) {
      return one_key(Keystroke::extended(kLetterScan[static_cast<std::size_t>(*letter)]));
    }
    if (key.code.size() == 6 && key.code.starts_with("Digit")) {
      const char digit = key.code[5];
      if (digit >= '1' && digit <= '9') {
        return one_key(Keystroke::extended(static_cast<std::uint8_t>(kScanAlt1 + (digit - '1'))));
      }
      if (digit == '0') return one_key(Keystroke::extended(kScanAlt1 + 9));
    }
    if (key.code == "Minus") return one_key(Keystroke::extended(kScanAltMinus));
    if (key.code == "Equal") return one_key(Keystroke::extended(kScanAltEquals));
    return result;
  }
  // Everything else types the character the layout gives it, if the PC has
  // one; the modifiers, the locks, F11, F12 and the keypad's 5 without
  // NumLock ("Clear") give nothing, as on the PC.
  if (const std::optional<std::uint8_t> code = typed_character(key.key)) {
    return one_key(Keystroke::character(*code));
  }
  return result;
}

std::optional<std::string> physical_key_of_code(std::string_view code) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return std::string(1, code[3]);
  }
  if (code.size() == 6 && code.starts_with("Digit") && digit(code[5])) {
    return std::string(1, code[5]);
  }
  if (code.size() == 7 && code.starts_with("Numpad") && digit(code[6])) {
    return "KP" + std::string(1, code[6]);
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' && digit(code[1]) &&
      digit(code.back())) {
    const int number = std::stoi(std::string(code.substr(1)));
    if (number >= 1 && number <= 10) return std::string(code);
    return std::nullopt;
  }
  struct Place {
    std::string_view code;
    const char* name;
  };
  static constexpr Place kPlaces[] = {
      {"NumpadDecimal", "KPPeriod"},
      {"NumpadEnter", "KPEnter"},
      {"NumpadAdd", "KPPlus"},
      {"NumpadSubtract", "KPMinus"},
      {"NumpadMultiply", "KPStar"},
      {"NumpadDivide", "KPSlash"},
      {"ArrowUp", "Up"},
      {"ArrowDown", "Down"},
      {"ArrowLeft", "Left"},
      {"ArrowRight", "Right"},
      {"Home", "Home"},
      {"End", "End"},
      {"PageUp", "PgUp"},
      {"PageDown", "PgDn"},
      {"Insert", "Ins"},
      {"Delete", "Del"},
      {"ControlLeft", "LeftCtrl"},
      {"ControlRight", "RightCtrl"},
      {"ShiftLeft", "LeftShift"},
      {"ShiftRight", "RightShift"},
      {"AltLeft", "LeftAlt"},
      {"AltRight", "RightAlt"},
      {"Space", "Space"},
      {"Enter", "Enter"},
      {"Tab", "Tab"},
      {"Backspace", "Backspace"},
      {"Minus", "Minus"},
      {"Equal", "Equals"},
      {"BracketLeft", "LeftBracket"},
      {"BracketRight", "RightBracket"},
      {"Backslash", "Backslash"},
      {"Semicolon", "Semicolon"},
      {"Quote", "Quote"},
      {"Backquote", "Backquote"},
      {"Comma", "Comma"},
      {"Period", "Period"},
      {"Slash", "Slash"},
  };
  for (const Place& place : kPlaces) {
    if (place.code == code) return std::string(place.name);
  }
  return std::nullopt;
}

}  // namespace hosts::web
