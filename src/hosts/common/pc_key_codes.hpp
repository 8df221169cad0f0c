// The PC keyboard's own numbers, as its keyboard driver reported them: the
// scan codes of extended keys and the control codes some keys give as
// characters. Every host's key translation (the window's, the page's) types
// these, so the same key gives the same keystroke everywhere.
#pragma once

#include <array>
#include <cstdint>

namespace hosts::common::pc_keys {

// Scan codes of the cursor block (and the keypad with NumLock off).
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;

// Scan codes of Shift+Tab and the function keys: F1..F10 plain from kScanF1,
// then with Shift, Ctrl and Alt each from its own first code.
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanShiftF1 = 84;
inline constexpr std::uint8_t kScanCtrlF1 = 94;
inline constexpr std::uint8_t kScanAltF1 = 104;
inline constexpr std::uint8_t kScanAlt1 = 120;  // Alt+1..9, Alt+0, Alt+-, Alt+= follow on
inline constexpr std::uint8_t kScanAltMinus = 130;
inline constexpr std::uint8_t kScanAltEquals = 131;

// Control codes the keys give as characters.
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlEnter = 10;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kCtrlBackspace = 127;
inline constexpr std::uint8_t kTab = 9;

// The scan codes of the letter keys, A to Z (Alt+letter gives the letter's
// scan code as an extended key).
inline constexpr std::array<std::uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                             36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                             31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace hosts::common::pc_keys
