// Turns the window's keyboard events into what the PC keyboard would have
// delivered: key strings as the game expects them (printable characters as
// the host keyboard types them, control codes, extended keys with the PC's
// scan codes), the break key, and the window's own keys (fullscreen,
// screenshot). Pure: it reads only the event data handed in, uses SDL's key
// names but never calls SDL, and is testable without a window.
//
// Printable characters come from SDL's text input, so Shift, CapsLock and
// the keyboard layout are the host's; everything else comes from key-down
// events. A key-down that this translation answers in full (an Alt+letter,
// a Ctrl combination) swallows the text that the same key press may bring.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>
#include <vector>

#include "hosts/common/key_map.hpp"
#include "services/keyboard.hpp"

namespace hosts::sdl {

// What one event asks for; several things at once only for text input.
struct KeyResult {
  std::vector<services::Keystroke> keystrokes;  // for the type-ahead, in order
  bool break_key = false;                       // Ctrl+Break (or Ctrl+ScrollLock)
  bool toggle_fullscreen = false;               // Alt+Enter, F11
  bool screenshot = false;                      // F12
  bool pause = false;                           // Pause (without Ctrl)
  bool empty() const {
    return keystrokes.empty() && !break_key && !toggle_fullscreen && !screenshot && !pause;
  }
};

// The key-down data the translation needs from an SDL_KeyboardEvent.
struct KeyDown {
  SDL_Keycode symbol = SDLK_UNKNOWN;             // the key as the layout names it
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;  // the key's place on the keyboard
  Uint16 modifiers = KMOD_NONE;                  // SDL_Keymod bits, NumLock included
  bool repeat = false;                           // a typematic repeat of a held key
};

class KeyTranslator {
 public:
  // The keys `map` names type its keystrokes, whatever the lock and
  // modifier keys say (a mapped modifier no longer counts as one for the
  // other keys); the window's own keys and the break key stay as they are.
  void set_key_map(const common::KeyMap& map);

  // A key pressed (or repeating).
  KeyResult key_down(const KeyDown& key);
  // Text typed (UTF-8), as SDL's text input delivers it after the key-down.
  // Printable ASCII gives its own code; Latin-1 letters that code page 437
  // has give their code there; anything else is dropped.
  KeyResult text_input(std::string_view utf8);

 private:
  std::optional<common::KeyMap> key_map_;
  Uint16 mapped_modifiers_ = 0;
  bool swallow_text_ = false;
};

}  // namespace hosts::sdl
