// The PC keyboard's view of the window's key events. The scan codes are the
// PC's (the numbers its BIOS hands out with code 0 for an extended key); the
// table of which key gives what follows the PC, not SDL.
#include "hosts/sdl/key_translation.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "hosts/common/pc_characters.hpp"
#include "hosts/common/pc_key_codes.hpp"
#include "hosts/sdl/physical_keys.hpp"

namespace hosts::sdl {

namespace {

using services::Keystroke;

// The PC keyboard's scan codes and control codes.
using namespace common::pc_keys;

// A cursor movement key: the plain scan code, and the one Ctrl gives (0 when
// the PC gives the plain code with Ctrl too).
struct Movement {
  std::uint8_t plain = 0;
  std::uint8_t with_ctrl = 0;
};

std::optional<Movement> cursor_block_movement(SDL_Keycode symbol) {
  switch (symbol) {
    case SDLK_UP:
      return Movement{kScanUp, 0};
    case SDLK_DOWN:
      return Movement{kScanDown, 0};
    case SDLK_LEFT:
      return Movement{kScanLeft, 115};
    case SDLK_RIGHT:
      return Movement{kScanRight, 116};
    case SDLK_HOME:
      return Movement{kScanHome, 119};
    case SDLK_END:
      return Movement{kScanEnd, 117};
    case SDLK_PAGEUP:
      return Movement{kScanPageUp, 132};
    case SDLK_PAGEDOWN:
      return Movement{kScanPageDown, 118};
    case SDLK_INSERT:
      return Movement{kScanInsert, 0};
    case SDLK_DELETE:
      return Movement{kScanDelete, 0};
    default:
      return std::nullopt;
  }
}

// The keypad by place, so it works whatever the layout calls its keys.
// The centre key 5 gives nothing without NumLock, as on the PC.
std::optional<Movement> keypad_movement(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_8:
      return Movement{kScanUp, 0};
    case SDL_SCANCODE_KP_2:
      return Movement{kScanDown, 0};
    case SDL_SCANCODE_KP_4:
      return Movement{kScanLeft, 115};
    case SDL_SCANCODE_KP_6:
      return Movement{kScanRight, 116};
    case SDL_SCANCODE_KP_7:
      return Movement{kScanHome, 119};
    case SDL_SCANCODE_KP_1:
      return Movement{kScanEnd, 117};
    case SDL_SCANCODE_KP_9:
      return Movement{kScanPageUp, 132};
    case SDL_SCANCODE_KP_3:
      return Movement{kScanPageDown, 118};
    case SDL_SCANCODE_KP_0:
      return Movement{kScanInsert, 0};
    case SDL_SCANCODE_KP_PERIOD:
      return Movement{kScanDelete, 0};
    case SDL_SCANCODE_KP_5:
      return Movement{0, 0};
    default:
      return std::nullopt;
  }
}

std::optional<int> latin_letter_index(SDL_Keycode symbol, SDL_Scancode scancode) {
  if (symbol >= SDLK_a && symbol <= SDLK_z) return static_cast<int>(symbol - SDLK_a);
  // A layout whose letter keys are not Latin still has Ctrl+letter by place.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<int>(scancode - SDL_SCANCODE_A);
  }
  return std::nullopt;
}

KeyResult one_key(Keystroke keystroke) {
  KeyResult result;
  result.keystrokes.push_back(keystroke);
  return result;
}

// The modifier keys held, as the translation reads them.
struct Held {
  bool ctrl = false;
  bool alt = false;
  // Only the left Alt makes Alt+letter keys: the right one is AltGr on many
  // layouts, and its characters must come through as text.
  bool left_alt = false;
  bool shift = false;
  bool num_lock = false;
};

Held held_of(Uint16 modifiers) {
  return {(modifiers & KMOD_CTRL) != 0, (modifiers & KMOD_ALT) != 0, (modifiers & KMOD_LALT) != 0,
          (modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_NUM) != 0};
}

// A key-down's answer, and whether it swallows the text the same key press
// may bring.
struct Answer {
  KeyResult result;
  bool swallows_text = false;
};

Answer swallowing(KeyResult result) {
  return {std::move(result), true};
}

Answer typing(Keystroke keystroke) {
  return {one_key(keystroke), false};
}

// Each kind of key below answers the keys it knows and leaves the rest to
// the next; key_down asks them in order.
using KeyKind = std::optional<Answer> (*)(const KeyDown&, const Held&);

// The window's own keys; a held key does not toggle over and over.
std::optional<Answer> window_key(const KeyDown& key, const Held& held) {
  KeyResult result;
  if ((key.symbol == SDLK_RETURN || key.symbol == SDLK_KP_ENTER) && held.alt) {
    result.toggle_fullscreen = !key.repeat;
    return swallowing(result);
  }
  if (key.symbol == SDLK_F11) {
    result.toggle_fullscreen = !key.repeat;
    return Answer{result};
  }
  if (key.symbol == SDLK_F12) {
    result.screenshot = !key.repeat;
    return Answer{result};
  }
  return std::nullopt;
}

// Ctrl+Break; Ctrl+ScrollLock stands in on keyboards without a Pause key.
std::optional<Answer> break_key(const KeyDown& key, const Held& held) {
  if (!held.ctrl) return std::nullopt;
  if (key.symbol != SDLK_PAUSE && key.scancode != SDL_SCANCODE_PAUSE &&
      key.symbol != SDLK_SCROLLLOCK && key.scancode != SDL_SCANCODE_SCROLLLOCK) {
    return std::nullopt;
  }
  KeyResult result;
  result.break_key = !key.repeat;
  return swallowing(result);
}

Answer movement(const Movement& move, const Held& held) {
  return typing(
      Keystroke::extended(held.ctrl && move.with_ctrl != 0 ? move.with_ctrl : move.plain));
}

// Pause alone freezes the game (the window's business, as on the PC, where
// the keyboard's own handler held the machine).
std::optional<Answer> pause_key(const KeyDown& key, const Held& held) {
  if (held.ctrl || (key.symbol != SDLK_PAUSE && key.scancode != SDL_SCANCODE_PAUSE)) {
    return std::nullopt;
  }
  KeyResult result;
  result.pause = !key.repeat;
  return swallowing(result);
}

// The keypad: digits with NumLock on (Shift turns it round for the key, as
// on the PC), which arrive as text; cursor keys otherwise.
std::optional<Answer> keypad_key(const KeyDown& key, const Held& held) {
  const std::optional<Movement> pad = keypad_movement(key.scancode);
  if (!pad) return std::nullopt;
  if (held.num_lock != held.shift || pad->plain == 0) return Answer{};
  return movement(*pad, held);
}

std::optional<Answer> cursor_key(const KeyDown& key, const Held& held) {
  const std::optional<Movement> move = cursor_block_movement(key.symbol);
  if (!move) return std::nullopt;
  return movement(*move, held);
}

std::optional<Answer> function_key(const KeyDown& key, const Held& held) {
  if (key.symbol < SDLK_F1 || key.symbol > SDLK_F10) return std::nullopt;
  const auto index = static_cast<std::uint8_t>(key.symbol - SDLK_F1);
  const std::uint8_t base = held.alt     ? kScanAltF1
                            : held.ctrl  ? kScanCtrlF1
                            : held.shift ? kScanShiftF1
                                         : kScanF1;
  return typing(Keystroke::extended(static_cast<std::uint8_t>(base + index)));
}

// The keys that give a control code (Tab with Shift an extended key).
std::optional<Answer> control_key(const KeyDown& key, const Held& held) {
  switch (key.symbol) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return typing(Keystroke::character(held.ctrl ? kCtrlEnter : kEnter));
    case SDLK_ESCAPE:
      return typing(Keystroke::character(kEscape));
    case SDLK_BACKSPACE:
      return typing(Keystroke::character(held.ctrl ? kCtrlBackspace : kBackspace));
    case SDLK_TAB:
      return typing(held.shift ? Keystroke::extended(kScanShiftTab) : Keystroke::character(kTab));
    default:
      return std::nullopt;
  }
}

// Ctrl+letter gives codes 1..26; Ctrl+[, Ctrl+backslash and Ctrl+] give 27..29.
std::optional<Answer> ctrl_combination(const KeyDown& key, const Held& held) {
  if (!held.ctrl || held.alt) return std::nullopt;
  if (const std::optional<int> letter = latin_letter_index(key.symbol, key.scancode)) {
    return swallowing(one_key(Keystroke::character(static_cast<std::uint8_t>(*letter + 1))));
  }
  switch (key.symbol) {
    case SDLK_LEFTBRACKET:
      return swallowing(one_key(Keystroke::character(27)));
    case SDLK_BACKSLASH:
      return swallowing(one_key(Keystroke::character(28)));
    case SDLK_RIGHTBRACKET:
      return swallowing(one_key(Keystroke::character(29)));
    default:
      return std::nullopt;
  }
}

// Left Alt with a letter, a top-row digit, - or = gives the PC's extended key.
std::optional<Answer> alt_combination(const KeyDown& key, const Held& held) {
  if (!held.left_alt || held.ctrl) return std::nullopt;
  if (key.symbol >= SDLK_a && key.symbol <= SDLK_z) {
    return swallowing(one_key(Keystroke::extended(kLetterScan[key.symbol - SDLK_a])));
  }
  if (key.symbol >= SDLK_1 && key.symbol <= SDLK_9) {
    return swallowing(
        one_key(Keystroke::extended(static_cast<std::uint8_t>(kScanAlt1 + (key.symbol - SDLK_1)))));
  }
  switch (key.symbol) {
    case SDLK_0:
      return swallowing(one_key(Keystroke::extended(kScanAlt1 + 9)));
    case SDLK_MINUS:
      return swallowing(one_key(Keystroke::extended(kScanAltMinus)));
    case SDLK_EQUALS:
      return swallowing(one_key(Keystroke::extended(kScanAltEquals)));
    default:
      return std::nullopt;
  }
}

// In the order they are asked: the window's keys, the break key and Pause
// come before the key map, and the map before the PC's own keys.
constexpr KeyKind kWindowKinds[] = {window_key, break_key, pause_key};
constexpr KeyKind kPcKinds[] = {keypad_key,  cursor_key,       function_key,
                                control_key, ctrl_combination, alt_combination};

}  // namespace

void KeyTranslator::set_key_map(const common::KeyMap& map) {
  key_map_ = map;
  mapped_modifiers_ = 0;
  for (const std::string& name : common::physical_key_names()) {
    if (map.mapped(name)) mapped_modifiers_ |= modifier_bits_of(name);
  }
}

KeyResult KeyTranslator::key_down(const KeyDown& key) {
  const Held held = held_of(static_cast<Uint16>(key.modifiers & ~mapped_modifiers_));
  for (const KeyKind kind : kWindowKinds) {
    if (std::optional<Answer> answer = kind(key, held)) {
      swallow_text_ = answer->swallows_text;
      return std::move(answer->result);
    }
  }
  if (key_map_) {
    if (const std::optional<std::string_view> name = physical_key_name(key.scancode)) {
      if (const std::optional<Keystroke> mapped = key_map_->mapped(*name)) {
        swallow_text_ = true;
        return one_key(*mapped);
      }
    }
  }
  for (const KeyKind kind : kPcKinds) {
    if (std::optional<Answer> answer = kind(key, held)) {
      swallow_text_ = answer->swallows_text;
      return std::move(answer->result);
    }
  }
  // Every other key either types text, which follows as its own event, or
  // gives nothing on the PC (the modifiers, the locks).
  swallow_text_ = false;
  return {};
}

KeyResult KeyTranslator::text_input(std::string_view utf8) {
  KeyResult result;
  if (swallow_text_) {
    swallow_text_ = false;
    return result;
  }
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (const std::optional<std::uint8_t> code =
            common::pc_code_of(common::next_code_point(utf8, at))) {
      result.keystrokes.push_back(Keystroke::character(*code));
    }
  }
  return result;
}

}  // namespace hosts::sdl
