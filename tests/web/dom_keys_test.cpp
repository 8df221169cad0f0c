// The page's key events as the PC keyboard would deliver them: the exact
// codes and scan codes the game compares against, whatever the browser
// calls the key, the break key, and the page's own key.
#include "hosts/web/dom_keys.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "hosts/common/key_map.hpp"

namespace {

using hosts::web::DomKey;
using hosts::web::translate_dom_key;
using services::Keystroke;

enum Modifier : unsigned { kNone = 0, kCtrl = 1, kAlt = 2, kShift = 4, kMeta = 8, kRepeat = 16 };

struct DomKeyCase {
  const char* name;
  const char* key;
  const char* code;
  unsigned modifiers;
  std::vector<Keystroke> keystrokes;  // what goes into the type-ahead
  bool break_key = false;
  bool toggle_fullscreen = false;
};

void PrintTo(const DomKeyCase& value, std::ostream* out) {
  *out << value.name;
}

Keystroke ch(int code) {
  return Keystroke::character(static_cast<std::uint8_t>(code));
}
Keystroke ext(int scan) {
  return Keystroke::extended(static_cast<std::uint8_t>(scan));
}

const DomKeyCase kCases[] = {
    // The steering keys as the layout and the lock keys type them.
    {"UpperCaseD", "D", "KeyD", kShift, {ch('D')}},
    {"LowerCaseD", "d", "KeyD", kNone, {ch('d')}},
    {"TopRowEight", "8", "Digit8", kNone, {ch('8')}},
    {"KeypadEightWithNumLock", "8", "Numpad8", kNone, {ch('8')}},
    {"KeypadEightWithoutNumLockIsUp", "ArrowUp", "Numpad8", kNone, {ext(72)}},
    {"KeypadFiveWithoutNumLockGivesNothing", "Clear", "Numpad5", kNone, {}},
    {"LetterOnAnotherLayoutByItsCharacter", "Q", "KeyA", kShift, {ch('Q')}},
    {"Space", " ", "Space", kNone, {ch(' ')}},
    {"LatinOneLetterInCodePage437", "\xC3\xA9", "Digit2", kNone, {ch(130)}},
    {"CharacterCodePage437Lacks", "\xE2\x82\xAC", "KeyE", kNone, {}},
    // Control keys that give a character code.
    {"Enter", "Enter", "Enter", kNone, {ch(13)}},
    {"KeypadEnter", "Enter", "NumpadEnter", kNone, {ch(13)}},
    {"CtrlEnter", "Enter", "Enter", kCtrl, {ch(10)}},
    {"Escape", "Escape", "Escape", kNone, {ch(27)}},
    {"Backspace", "Backspace", "Backspace", kNone, {ch(8)}},
    {"CtrlBackspace", "Backspace", "Backspace", kCtrl, {ch(127)}},
    {"Tab", "Tab", "Tab", kNone, {ch(9)}},
    {"ShiftTab", "Tab", "Tab", kShift, {ext(15)}},
    // Ctrl+letter by the key's place.
    {"CtrlA", "a", "KeyA", kCtrl, {ch(1)}},
    {"CtrlShiftW", "W", "KeyW", kCtrl | kShift, {ch(23)}},
    {"CtrlLeftBracket", "[", "BracketLeft", kCtrl, {ch(27)}},
    {"CtrlDigitGivesNothing", "1", "Digit1", kCtrl, {}},
    // The cursor block, with Ctrl where the PC has a code for it.
    {"Down", "ArrowDown", "ArrowDown", kNone, {ext(80)}},
    {"Left", "ArrowLeft", "ArrowLeft", kNone, {ext(75)}},
    {"CtrlLeft", "ArrowLeft", "ArrowLeft", kCtrl, {ext(115)}},
    {"CtrlUpIsUp", "ArrowUp", "ArrowUp", kCtrl, {ext(72)}},
    {"Home", "Home", "Home", kNone, {ext(71)}},
    {"CtrlPageDown", "PageDown", "PageDown", kCtrl, {ext(118)}},
    {"Delete", "Delete", "Delete", kNone, {ext(83)}},
    // Function keys with their Shift, Ctrl and Alt forms.
    {"F1", "F1", "F1", kNone, {ext(59)}},
    {"F10", "F10", "F10", kNone, {ext(68)}},
    {"ShiftF2", "F2", "F2", kShift, {ext(85)}},
    {"CtrlF3", "F3", "F3", kCtrl, {ext(96)}},
    {"AltF10", "F10", "F10", kAlt, {ext(113)}},
    {"F11IsTheBrowsers", "F11", "F11", kNone, {}},
    {"F12IsTheBrowsers", "F12", "F12", kNone, {}},
    // Alt+letter and Alt+digit: extended keys by place.
    {"AltX", "x", "KeyX", kAlt, {ext(45)}},
    {"AltOne", "1", "Digit1", kAlt, {ext(120)}},
    {"AltZero", "0", "Digit0", kAlt, {ext(129)}},
    {"AltEquals", "=", "Equal", kAlt, {ext(131)}},
    {"AltGrCharacterComesAsText", "@", "KeyQ", kCtrl | kAlt, {ch('@')}},
    // The break key, however the browser names it; never on a repeat.
    {"CtrlPause", "Pause", "Pause", kCtrl, {}, true},
    {"CtrlPauseNamedCancel", "Cancel", "Pause", kCtrl, {}, true},
    {"CtrlScrollLock", "ScrollLock", "ScrollLock", kCtrl, {}, true},
    {"HeldBreakDoesNotRepeat", "Pause", "Pause", kCtrl | kRepeat, {}, false},
    {"PauseAloneGivesNothing", "Pause", "Pause", kNone, {}},
    // The page's own key, and what is left to the system.
    {"AltEnterTogglesFullscreen", "Enter", "Enter", kAlt, {}, false, true},
    {"HeldAltEnterTogglesOnce", "Enter", "Enter", kAlt | kRepeat, {}, false, false},
    {"SystemKeyCombination", "d", "KeyD", kMeta, {}},
    {"ModifierAlone", "Shift", "ShiftLeft", kShift, {}},
    {"CapsLockAlone", "CapsLock", "CapsLock", kNone, {}},
    {"DeadKey", "Dead", "BracketLeft", kNone, {}},
};

class DomKeys : public testing::TestWithParam<DomKeyCase> {};

TEST_P(DomKeys, GiveWhatThePcKeyboardWould) {
  const DomKeyCase& c = GetParam();
  DomKey key;
  key.key = c.key;
  key.code = c.code;
  key.ctrl = (c.modifiers & kCtrl) != 0;
  key.alt = (c.modifiers & kAlt) != 0;
  key.shift = (c.modifiers & kShift) != 0;
  key.meta = (c.modifiers & kMeta) != 0;
  key.repeat = (c.modifiers & kRepeat) != 0;
  const hosts::web::DomKeyResult result = translate_dom_key(key);
  EXPECT_EQ(result.keystrokes, c.keystrokes);
  EXPECT_EQ(result.break_key, c.break_key);
  EXPECT_EQ(result.toggle_fullscreen, c.toggle_fullscreen);
}

INSTANTIATE_TEST_SUITE_P(Keys, DomKeys, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DomKeyCase>& info) {
                           return std::string(info.param.name);
                         });

// The key map's names for the places a browser reports, every one of
// them a name the key map takes.
TEST(DomKeyPlaces, NameTheKeysTheKeyMapNames) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"KeyW", "W"},
      {"Digit8", "8"},
      {"Numpad8", "KP8"},
      {"NumpadEnter", "KPEnter"},
      {"ArrowUp", "Up"},
      {"PageDown", "PgDn"},
      {"ControlRight", "RightCtrl"},
      {"ShiftRight", "RightShift"},
      {"Equal", "Equals"},
      {"F10", "F10"},
      {"F11", std::nullopt},
      {"F1x", std::nullopt},
      {"Keyw", std::nullopt},
      {"KeyWW", std::nullopt},
      {"IntlBackslash", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [code, name] : cases) {
    SCOPED_TRACE(code);
    const std::optional<std::string> found = hosts::web::physical_key_of_code(code);
    EXPECT_EQ(found, name);
    if (found) {
      EXPECT_TRUE(hosts::common::is_physical_key(*found));
    }
  }
}

}  // namespace
