// Turns the page's key events into what the PC keyboard would have
// delivered, as the window does with its own: key strings as the game
// expects them (printable characters as the browser's keyboard layout types
// them, control codes, extended keys with the PC's scan codes), the break
// key, and the page's own key (Alt+Enter: fullscreen).
//
// A browser names each key twice: `key`, what the layout and the lock keys
// make of it ("D", "8", "ArrowUp" for the keypad's 8 with NumLock off), and
// `code`, its place on the keyboard ("KeyD", "Numpad8"). Characters come
// from `key`; the combinations whose meaning is a place (Ctrl+letter,
// Alt+letter) from `code`. Pure: plain values in, keystrokes out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/keyboard.hpp"

namespace hosts::web {

// The parts of a KeyboardEvent the translation reads.
struct DomKey {
  std::string_view key;   // KeyboardEvent.key, UTF-8
  std::string_view code;  // KeyboardEvent.code
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
  bool repeat = false;  // a held key's typematic repeat
};

struct DomKeyResult {
  std::vector<services::Keystroke> keystrokes;  // for the type-ahead, in order
  bool break_key = false;                       // Ctrl+Pause (or Ctrl+ScrollLock)
  bool toggle_fullscreen = false;               // Alt+Enter
  bool empty() const { return keystrokes.empty() && !break_key && !toggle_fullscreen; }
};

DomKeyResult translate_dom_key(const DomKey& key);

// The key map's name ("W", "KP8", "Up", "RightCtrl") of the key at the
// place `code` (KeyboardEvent.code: "KeyW", "Numpad8", "ArrowUp",
// "ControlRight"), or nullopt for a place the key map does not name.
std::optional<std::string> physical_key_of_code(std::string_view code);

}  // namespace hosts::web
