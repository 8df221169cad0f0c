// SDL's scan codes under the key map's names.
#include "hosts/sdl/physical_keys.hpp"

#include <array>
#include <utility>

namespace hosts::sdl {

namespace {

// Gives keys their key map names by scan code, and gives the modifier keys among them their SDL
// modifier bits. physical_key_name first tries four unbroken runs of scan codes, where the
// distance from the run's start indexes an array, then searches kOtherKeys for the rest.
// modifier_bits_of starts from such a name instead, so the two must spell the modifiers alike. The
// names are string literals, so the returned views stay valid for the whole run of the program.
struct Named {
  SDL_Scancode scancode;
  std::string_view name;
};

// Keys outside the four indexed runs. A key missing both here and there has no name for a map to
// use.
constexpr Named kOtherKeys[] = {
    {SDL_SCANCODE_KP_PERIOD, "KPPeriod"},
    {SDL_SCANCODE_KP_ENTER, "KPEnter"},
    {SDL_SCANCODE_KP_PLUS, "KPPlus"},
    {SDL_SCANCODE_KP_MINUS, "KPMinus"},
    {SDL_SCANCODE_KP_MULTIPLY, "KPStar"},
    {SDL_SCANCODE_KP_DIVIDE, "KPSlash"},
    {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_DOWN, "Down"},
    {SDL_SCANCODE_LEFT, "Left"},
    {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEUP, "PgUp"},
    {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_INSERT, "Ins"},
    {SDL_SCANCODE_DELETE, "Del"},
    {SDL_SCANCODE_LCTRL, "LeftCtrl"},
    {SDL_SCANCODE_RCTRL, "RightCtrl"},
    {SDL_SCANCODE_LSHIFT, "LeftShift"},
    {SDL_SCANCODE_RSHIFT, "RightShift"},
    {SDL_SCANCODE_LALT, "LeftAlt"},
    {SDL_SCANCODE_RALT, "RightAlt"},
    {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equals"},
    {SDL_SCANCODE_LEFTBRACKET, "LeftBracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "RightBracket"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"},
};

// Must stay in SDL's order, since the position is the lookup: SDL_SCANCODE_W minus SDL_SCANCODE_A
// is 22, which picks "W".
constexpr std::string_view kLetters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                           "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                           "S", "T", "U", "V", "W", "X", "Y", "Z"};
// SDL numbers the top row 1..9, then 0.
constexpr std::string_view kTopRow[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
// The keypad also runs 1 to 9 and then 0, so KP_0 is at index 9, not 0.
constexpr std::string_view kKeypad[10] = {"KP1", "KP2", "KP3", "KP4", "KP5",
                                          "KP6", "KP7", "KP8", "KP9", "KP0"};
// The run ends at F10; F11 and F12 are in no table and come back as nullopt.
constexpr std::string_view kFunctionKeys[10] = {"F1", "F2", "F3", "F4", "F5",
                                                "F6", "F7", "F8", "F9", "F10"};

}  // namespace

std::optional<std::string_view> physical_key_name(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return kLetters[scancode - SDL_SCANCODE_A];
  }
  // The upper bound is the 0 key because it has the highest code of the row; both ends are
  // included, giving indexes 0 to 9.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return kTopRow[scancode - SDL_SCANCODE_1];
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
    return kKeypad[scancode - SDL_SCANCODE_KP_1];
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return kFunctionKeys[scancode - SDL_SCANCODE_F1];
  }
  for (const Named& key : kOtherKeys) {
    if (key.scancode == scancode) return key.name;
  }
  return std::nullopt;
}

// The match is exact, and left and right stay apart: "RightCtrl" gives KMOD_RCTRL alone, leaving
// the left key's bit out.
Uint16 modifier_bits_of(std::string_view name) {
  constexpr std::pair<std::string_view, Uint16> kModifiers[] = {
      {"LeftCtrl", KMOD_LCTRL},    {"RightCtrl", KMOD_RCTRL}, {"LeftShift", KMOD_LSHIFT},
      {"RightShift", KMOD_RSHIFT}, {"LeftAlt", KMOD_LALT},    {"RightAlt", KMOD_RALT},
  };
  for (const auto& [modifier, bits] : kModifiers) {
    if (modifier == name) return bits;
  }
  return 0;
}

}  // namespace hosts::sdl
