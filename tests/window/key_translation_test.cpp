// The window's key events as the PC keyboard would deliver them: the exact
// codes and scan codes the game compares against, the break key, the
// window's own keys, and the hand-off between key-down and text events.
#include "hosts/sdl/key_translation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/sdl/physical_keys.hpp"

namespace {

using hosts::sdl::KeyDown;
using hosts::sdl::KeyResult;
using hosts::sdl::KeyTranslator;
using services::Keystroke;

// One key press and all it should give. The flags stand last and start as false, so a row names
// them only as far as the one it needs: PauseAlone writes out three falses to reach pause.
struct KeyDownCase {
  const char* name;
  // What the layout calls the key, while the scan code below is its place on the keyboard. The
  // rows need both: Z in the place of W with Ctrl must give 26 by its symbol, but keypad 8 that
  // the layout calls Up must still give 72 by its place.
  SDL_Keycode symbol;
  SDL_Scancode scancode;
  // KMOD bits joined with |, left and right kept apart, because the side can change the result:
  // left Alt+Q gives scan code 16, right Alt+Q gives nothing and leaves the key to its text.
  Uint16 modifiers;
  std::vector<Keystroke> keystrokes;  // what goes into the type-ahead
  bool break_key = false;
  bool toggle_fullscreen = false;
  bool screenshot = false;
  bool pause = false;
};

// Test names and failure messages show the case by its name.
void PrintTo(const KeyDownCase& value, std::ostream* out) {
  *out << value.name;
}

// Takes an int so that rows can write a number or a character literal without a cast: ch(13) is
// Enter, ch('W') is code 87. Codes must lie in 0 to 255, since the cast keeps only the low byte.
Keystroke ch(int code) {
  return Keystroke::character(static_cast<std::uint8_t>(code));
}
// The number is a PC scan code, not a character: ext(72) is Up, whose key string is a zero byte
// followed by character 72, 'H'. ch(72) would be the letter H itself.
Keystroke ext(int scan) {
  return Keystroke::extended(static_cast<std::uint8_t>(scan));
}

// Each row becomes a test of its own named after its first field, so names must be unique and made
// of letters, digits and underscores. An empty keystroke list is a claim too: the key-down must
// put nothing into the type-ahead, either because the text event brings the character or because
// the key is not for the game.
const KeyDownCase kKeyDownCases[] = {
    // Control keys that give a character code.
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, {ch(13)}},
    {"KeypadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, {ch(13)}},
    {"CtrlEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, {ch(10)}},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, {ch(27)}},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, {ch(8)}},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, {ch(9)}},
    {"ShiftTab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, {ext(15)}},
    // Ctrl+letter is its control code, by the layout's letter.
    {"CtrlA", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, {ch(1)}},
    {"CtrlC", SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL, {ch(3)}},
    {"CtrlZOnAzertyPlace", SDLK_z, SDL_SCANCODE_W, KMOD_LCTRL, {ch(26)}},
    {"CtrlShiftW", SDLK_w, SDL_SCANCODE_W, KMOD_LCTRL | KMOD_LSHIFT, {ch(23)}},
    {"CtrlLeftBracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, {ch(27)}},
    // The cursor block: extended keys with the PC's scan codes.
    {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, {ext(72)}},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, {ext(80)}},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, {ext(75)}},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, {ext(77)}},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, {ext(71)}},
    {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, {ext(79)}},
    {"PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, {ext(73)}},
    {"PageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, {ext(81)}},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, {ext(82)}},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, {ext(83)}},
    {"ShiftUpIsStillUp", SDLK_UP, SDL_SCANCODE_UP, KMOD_LSHIFT, {ext(72)}},
    {"CtrlLeft", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, {ext(115)}},
    {"CtrlPageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LCTRL, {ext(132)}},
    {"CtrlRight", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LCTRL, {ext(116)}},
    {"CtrlHome", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL, {ext(119)}},
    {"CtrlEnd", SDLK_END, SDL_SCANCODE_END, KMOD_RCTRL, {ext(117)}},
    {"CtrlPageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, {ext(118)}},
    // The keypad with NumLock off gives the same extended keys, by place.
    {"Keypad8", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, {ext(72)}},
    {"Keypad2", SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NONE, {ext(80)}},
    {"Keypad4", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, {ext(75)}},
    {"Keypad6", SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_NONE, {ext(77)}},
    {"Keypad7", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, {ext(71)}},
    {"Keypad9", SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NONE, {ext(73)}},
    {"Keypad1", SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, {ext(79)}},
    {"Keypad3", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NONE, {ext(81)}},
    {"Keypad0", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, {ext(82)}},
    {"KeypadPeriod", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, {ext(83)}},
    {"Keypad8NamedAsUpByTheLayout", SDLK_UP, SDL_SCANCODE_KP_8, KMOD_NONE, {ext(72)}},
    {"CtrlKeypad7IsCtrlHome", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_LCTRL, {ext(119)}},
    {"CtrlKeypad4IsCtrlLeft", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_LCTRL, {ext(115)}},
    {"Keypad5GivesNothing", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, {}},
    // With NumLock on the digit comes as text, not from the key-down;
    // Shift turns NumLock round for the key, as on the PC.
    {"Keypad8WithNumLock", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, {}},
    {"Keypad8WithNumLockAndShift", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, {ext(72)}},
    // Function keys, with their Shift, Ctrl and Alt forms.
    {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, {ext(59)}},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, {ext(68)}},
    {"ShiftF1", SDLK_F1, SDL_SCANCODE_F1, KMOD_RSHIFT, {ext(84)}},
    {"CtrlF10", SDLK_F10, SDL_SCANCODE_F10, KMOD_LCTRL, {ext(103)}},
    {"AltF2", SDLK_F2, SDL_SCANCODE_F2, KMOD_LALT, {ext(105)}},
    // Alt+letter and Alt+digit (left Alt; the right one may be AltGr).
    {"AltX", SDLK_x, SDL_SCANCODE_X, KMOD_LALT, {ext(45)}},
    {"AltQ", SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, {ext(16)}},
    {"Alt1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, {ext(120)}},
    {"Alt0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, {ext(129)}},
    {"AltGrQLeavesItToText", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, {}},
    // Printable keys and modifiers give nothing from the key-down.
    {"PlainW", SDLK_w, SDL_SCANCODE_W, KMOD_NONE, {}},
    {"ShiftedW", SDLK_w, SDL_SCANCODE_W, KMOD_LSHIFT | KMOD_CAPS, {}},
    {"Digit8", SDLK_8, SDL_SCANCODE_8, KMOD_NONE, {}},
    {"ShiftItself", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {}},
    {"CapsLockItself", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, {}},
    // The break key, and keys that only look like it.
    {"CtrlBreak", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, {}, true},
    {"CtrlScrollLock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL, {}, true},
    // Pause alone is the window's: it freezes the game.
    {"PauseAlone", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, {}, false, false, false, true},
    {"ScrollLockAlone", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, {}},
    // The window's own keys reach the game as nothing.
    {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, {}, false, true},
    {"AltEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, {}, false, true},
    {"RightAltEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, {}, false, true},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, {}, false, false, true},
};

// Carries the table row to the test. The plain TESTs that share this suite name do not clash with
// it, because GoogleTest puts the instantiation's prefix before the name of the parameterised
// suite.
class KeyDownTranslation : public ::testing::TestWithParam<KeyDownCase> {};

TEST_P(KeyDownTranslation, GivesWhatThePcKeyboardGave) {
  const KeyDownCase& key = GetParam();
  // A new translator for each row, since it remembers between events whether to swallow text and
  // which key map is set.
  KeyTranslator translator;
  // The last value, false, marks a first press and not the repeat of a held key, which has its own
  // test below.
  const KeyResult result = translator.key_down({key.symbol, key.scancode, key.modifiers, false});
  // Compares the whole list, so a surplus keystroke fails as well as a missing one. The four flags
  // are then checked for each row, so that a key meant for the game cannot also act on the window,
  // nor the other way round.
  EXPECT_EQ(result.keystrokes, key.keystrokes);
  EXPECT_EQ(result.break_key, key.break_key);
  EXPECT_EQ(result.toggle_fullscreen, key.toggle_fullscreen);
  EXPECT_EQ(result.screenshot, key.screenshot);
  EXPECT_EQ(result.pause, key.pause);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDownTranslation, ::testing::ValuesIn(kKeyDownCases),
                         [](const ::testing::TestParamInfo<KeyDownCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(KeyDownTranslation, KeyStringsAreTheOnesTheGameComparesWith) {
  KeyTranslator translator;
  const KeyResult up = translator.key_down({SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, false});
  // Stops the test here if the list is not of length one, because the next line reads its first
  // element.
  ASSERT_EQ(up.keystrokes.size(), 1u);
  // The length 2 has to be given: the string begins with a zero byte, and a std::string made from
  // the bare literal would end there and be empty.
  EXPECT_EQ(up.keystrokes[0].key_string(), std::string("\0H", 2));
  const KeyResult escape =
      translator.key_down({SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, false});
  ASSERT_EQ(escape.keystrokes.size(), 1u);
  EXPECT_EQ(escape.keystrokes[0].key_string(), "\x1b");
}

// The true at the end of each event marks a repeat. Up must go on giving 72 while held, but an
// action that happens once per press must not: a held F11 would otherwise switch fullscreen back
// and forth.
TEST(KeyDownTranslation, HeldKeysRepeatButWindowKeysAndBreakDoNot) {
  KeyTranslator translator;
  const KeyResult repeated_up = translator.key_down({SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, true});
  EXPECT_EQ(repeated_up.keystrokes, std::vector<Keystroke>{ext(72)});
  EXPECT_FALSE(
      translator.key_down({SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, true}).toggle_fullscreen);
  // The same key is tried twice in this test: with Ctrl it is the break key, and two lines down,
  // without Ctrl, it is the pause. Neither may fire again while held.
  EXPECT_FALSE(translator.key_down({SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, true}).break_key);
  EXPECT_FALSE(translator.key_down({SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, true}).screenshot);
  EXPECT_FALSE(translator.key_down({SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, true}).pause);
}

// ---- Through a key map ----

struct MappedCase {
  const char* name;
  SDL_Keycode symbol;
  SDL_Scancode scancode;
  Uint16 modifiers;
  // What the key-down alone gives. It is empty where the character is left to the text event, as
  // for W under a held right Ctrl.
  std::vector<Keystroke> keystrokes;
  bool break_key = false;
};

// Must stand in the same namespace as MappedCase, because GoogleTest finds it through the type of
// its argument.
void PrintTo(const MappedCase& value, std::ostream* out) {
  *out << value.name;
}

// A mapped key gives its character whatever modifiers are held: Left with left Ctrl is '4' here,
// where the unmapped table expects scan code 115. Right Ctrl and right Shift are keys of the game
// in this preset, so right Ctrl no longer turns W into code 23, while left Ctrl still does. Keys
// outside the map, such as keypad 8, translate as before.
const MappedCase kArrowsCases[] = {
    {"UpIsPlayerTwosUp", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, {ch('8')}},
    {"WhateverTheLocks", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_CAPS | KMOD_LSHIFT, {ch('2')}},
    {"WithCtrlToo", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, {ch('4')}},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, {ch('6')}},
    {"RightCtrlIsSlower", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, {ch('7')}},
    {"RightShiftIsFaster", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, {ch('9')}},
    // A mapped modifier held down no longer makes the other player's keys
    // control keys: W still comes as text.
    {"HeldRightCtrlLeavesW", SDLK_w, SDL_SCANCODE_W, KMOD_RCTRL, {}},
    {"LeftCtrlStillCounts", SDLK_w, SDL_SCANCODE_W, KMOD_LCTRL, {ch(23)}},
    {"TheKeypadStillTypesAsThePc", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, {ext(72)}},
    {"BreakStaysWithTheLeftCtrl", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, {}, true},
};

class MappedTranslation : public ::testing::TestWithParam<MappedCase> {};

TEST_P(MappedTranslation, TheArrowsPresetPutsPlayerTwoOnTheArrowKeys) {
  const MappedCase& key = GetParam();
  KeyTranslator translator;
  // The map has to be in place before the key-down, which is where a mapped key is turned into its
  // character.
  translator.set_key_map(*hosts::common::KeyMap::preset("arrows"));
  const KeyResult result = translator.key_down({key.symbol, key.scancode, key.modifiers, false});
  EXPECT_EQ(result.keystrokes, key.keystrokes);
  EXPECT_EQ(result.break_key, key.break_key);
}

INSTANTIATE_TEST_SUITE_P(Arrows, MappedTranslation, ::testing::ValuesIn(kArrowsCases),
                         [](const ::testing::TestParamInfo<MappedCase>& info) {
                           return std::string(info.param.name);
                         });

// Starts from a preset and changes two keys that also produce text, to show that the mapped
// keystroke replaces the text and does not come on top of it.
TEST(MappedTranslation, AMappedKeysTextIsSwallowedAndTheWindowsKeysStay) {
  hosts::common::KeyMap map = *hosts::common::KeyMap::preset("classic");
  // Both overrides have to be accepted before the presses below can tell anything, hence ASSERT
  // and not EXPECT.
  ASSERT_EQ(map.override_key("Space", "W"), "");
  ASSERT_EQ(map.override_key("KP5", "Enter"), "");
  KeyTranslator translator;
  translator.set_key_map(map);
  EXPECT_EQ(translator.key_down({SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, false}).keystrokes,
            std::vector<Keystroke>{ch('W')});
  // The window system still reports a blank for this press. Letting it through would give the game
  // 'W' and then a space.
  EXPECT_TRUE(translator.text_input(" ").keystrokes.empty()) << "one key press, one keystroke";
  // NumLock is on, so without the map this key-down would give nothing and the digit would come as
  // text. The map gives 13 at once, and the "5" that follows must then be dropped.
  EXPECT_EQ(translator.key_down({SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NUM, false}).keystrokes,
            std::vector<Keystroke>{ch(13)});
  EXPECT_TRUE(translator.text_input("5").keystrokes.empty());
  EXPECT_TRUE(
      translator.key_down({SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, false}).toggle_fullscreen);
}

// Holds two lists together: the names a key map accepts and the names the window gives to its scan
// codes. A name on one side only would be a key that can be mapped but never pressed, or pressed
// but never mapped.
TEST(PhysicalKeys, EveryNameAMapTakesIsAKeyOfTheWindowsKeyboard) {
  std::vector<std::string> named;
  // Walks the whole range of scan codes; SDL_NUM_SCANCODES is the bound and not a key. Codes
  // without a name are passed over.
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    if (const auto name = hosts::sdl::physical_key_name(static_cast<SDL_Scancode>(code))) {
      named.emplace_back(*name);
    }
  }
  for (const std::string& name : hosts::common::physical_key_names()) {
    // Exactly one: zero means that no key carries the name, two that a pair of keys could not be
    // told apart in a map.
    EXPECT_EQ(std::count(named.begin(), named.end(), name), 1) << name;
  }
  // The loop above looks only for names missing from the window's side. The equal count catches
  // surplus ones.
  EXPECT_EQ(named.size(), hosts::common::physical_key_names().size());
  // The keypad's 0 and the one in the digit row need different names, so that a map can change one
  // and leave the other.
  EXPECT_EQ(hosts::sdl::physical_key_name(SDL_SCANCODE_KP_0), "KP0");
  EXPECT_EQ(hosts::sdl::physical_key_name(SDL_SCANCODE_0), "0");
  // F11 switches fullscreen, so it has no name by which a map could take it.
  EXPECT_EQ(hosts::sdl::physical_key_name(SDL_SCANCODE_F11), std::nullopt);
}

struct TextCase {
  const char* name;
  // The bytes of one text event, ended by a zero byte. They may hold several characters, or a
  // broken sequence.
  const char* utf8;
  std::vector<Keystroke> keystrokes;
};

// Test names and failure messages show the case by its name.
void PrintTo(const TextCase& value, std::ostream* out) {
  *out << value.name;
}

// Characters go from UTF-8 to code page 437: the bytes C3 A9 are U+00E9, which is code 130 there.
// What has no such code, or is not valid UTF-8, is dropped by itself and its neighbours stay. The
// literal before "b" is split because b is a hex digit and would otherwise be read as part of the
// escape \xAC.
const TextCase kTextCases[] = {
    {"LowerCaseStaysLowerCase", "w", {ch('w')}},
    {"UpperCaseAsTyped", "W", {ch('W')}},
    {"Digit", "8", {ch('8')}},
    {"Space", " ", {ch(32)}},
    {"Punctuation", "~", {ch('~')}},
    {"SeveralCharactersInOrder", "YN", {ch('Y'), ch('N')}},
    {"LatinLetterInCodePage437", "\xC3\xA9", {ch(130)}},  // e acute
    {"UmlautInCodePage437", "\xC3\x9C", {ch(154)}},       // U umlaut
    {"SharpS", "\xC3\x9F", {ch(225)}},
    {"NoCodePage437Form", "\xE2\x82\xAC", {}},  // euro sign
    {"MixedKeepsWhatItCan",
     "a\xE2\x82\xAC"
     "b",
     {ch('a'), ch('b')}},
    {"MalformedByteDropped",
     "\xFF"
     "Q",
     {ch('Q')}},
    {"TruncatedSequenceDropped", "\xC3", {}},
};

class TextTranslation : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTranslation, TypesPrintableCharactersAsTheLayoutGaveThem) {
  KeyTranslator translator;
  // No key-down comes first, so nothing is waiting to be swallowed and the text is translated by
  // itself.
  EXPECT_EQ(translator.text_input(GetParam().utf8).keystrokes, GetParam().keystrokes);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextTranslation, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

// The key-down and the text of one key press must make one keystroke, not two.
TEST(KeyAndTextTogether, AltLetterSwallowsTheTextOfTheSamePress) {
  KeyTranslator translator;
  // Alt+X is complete with the key-down, as scan code 45, and this arms the swallowing of the text
  // that may follow.
  EXPECT_EQ(translator.key_down({SDLK_x, SDL_SCANCODE_X, KMOD_LALT, false}).keystrokes,
            std::vector<Keystroke>{ext(45)});
  EXPECT_TRUE(translator.text_input("x").keystrokes.empty());
  // The next press types normally again.
  EXPECT_TRUE(translator.key_down({SDLK_x, SDL_SCANCODE_X, KMOD_NONE, false}).keystrokes.empty());
  EXPECT_EQ(translator.text_input("x").keystrokes, std::vector<Keystroke>{ch('x')});
}

// An Alt+letter press may bring no text at all. If the translator went on waiting for it, the next
// character typed would be lost, so each new key-down has to end the wait.
TEST(KeyAndTextTogether, SwallowingEndsWithTheNextKeyEvenWithoutText) {
  KeyTranslator translator;
  translator.key_down({SDLK_x, SDL_SCANCODE_X, KMOD_LALT, false});
  translator.key_down({SDLK_d, SDL_SCANCODE_D, KMOD_LSHIFT, false});
  // This D belongs to the second press and must arrive, although the text of Alt+X never came.
  EXPECT_EQ(translator.text_input("D").keystrokes, std::vector<Keystroke>{ch('D')});
}

// With NumLock off the same key-down would give scan code 72. With it on, the key-down must hold
// back, or the game would see both a cursor key and the digit.
TEST(KeyAndTextTogether, KeypadDigitWithNumLockComesOnceFromItsText) {
  KeyTranslator translator;
  const KeyResult down = translator.key_down({SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, false});
  const KeyResult text = translator.text_input("8");
  EXPECT_TRUE(down.keystrokes.empty());
  EXPECT_EQ(text.keystrokes, std::vector<Keystroke>{ch('8')});
}

// The key's symbol is the small w even with CapsLock on; the capital comes only with the text.
// Taking the character from the key-down would lose the case.
TEST(KeyAndTextTogether, PlainLetterComesOnceFromItsText) {
  KeyTranslator translator;
  const KeyResult down = translator.key_down({SDLK_w, SDL_SCANCODE_W, KMOD_CAPS, false});
  const KeyResult text = translator.text_input("W");
  // Asks the result as a whole, not just its keystrokes.
  EXPECT_TRUE(down.empty());
  EXPECT_EQ(text.keystrokes, std::vector<Keystroke>{ch('W')});
}

}  // namespace
