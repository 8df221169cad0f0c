// What the window says of its own, apart from the game's picture: its title
// (the game's name, then a passing message such as where a screenshot went,
// the lock-key warning, and whether this is a recording or a replay), and
// the lock-key note drawn below the picture. The game steers only with
// CapsLock and NumLock on, and with CapsLock off its letter keys simply do
// nothing, so the window says so while it matters.
//
// Pure: texts and pixels from plain values; no SDL, no clock, and never the
// game's Display, whose pixels are the game's alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/screen_render.hpp"

namespace hosts::sdl {

// The note's colour: the CGA's bright yellow, which the game's screens use
// nowhere, on black.
inline constexpr common::Rgb kNoteInk{0xFF, 0xFF, 0x55};

struct LockNote {
  std::string title_text;   // for the title bar, in ordinary case
  std::string window_text;  // for the note below the picture: at most 40 characters
};

// The warning for the lock keys' state, or nullopt when both are on.
std::optional<LockNote> lock_note_for(bool caps_lock_on, bool num_lock_on);

struct TitleParts {
  std::string_view message;    // passing, e.g. "screenshot saved as ..."
  std::string_view lock_note;  // LockNote::title_text
  std::string_view mode;       // "recording to FILE", "replay of FILE (Esc ends it)"
};

// "VOXA ZEPRA CYCLES", then each part there is after " - ", most pressing first.
std::string window_title(const TitleParts& parts);

// The note as a frame of 8 * text.size() x 8 pixels: each character's 8x8
// glyph in kNoteInk on black.
common::RgbFrame note_frame(std::string_view text);

}  // namespace hosts::sdl
