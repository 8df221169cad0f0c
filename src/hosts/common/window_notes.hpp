// What the window says of its own, apart from the game's picture: its title
// (the game's name, then a passing message such as where a screenshot went,
// the lock-key warning, and whether this is a recording or a replay), and
// the lock-key note drawn beside the picture. The game takes its letters
// only in upper case (steering, R and B in play, Y and N at the end) and the
// keypad's digits only with NumLock on; keys the key map names need neither.
// So while a lock that some player's keys still need is off, the window
// says what that takes away.
//
// Pure: texts and pixels from plain values; no SDL, no clock, and never the
// game's Display, whose pixels are the game's alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/key_map.hpp"
#include "hosts/common/screen_render.hpp"

namespace hosts::common {

// The note's colour: the CGA's bright yellow, which the game's screens use
// nowhere, on black.
inline constexpr Rgb kNoteInk{0xFF, 0xFF, 0x55};

struct LockNote {
  std::string title_text;  // for the title bar, in ordinary case, in full
  std::string one_line;    // for the note below the picture: at most 40 characters
  bool operator==(const LockNote&) const = default;
};

// The warning for the lock keys' state with keys that need `needs`, or
// nullopt when nothing is lost.
std::optional<LockNote> lock_note_for(bool caps_lock_on, bool num_lock_on, const LockNeeds& needs);

struct TitleParts {
  std::string_view message;    // passing, e.g. "screenshot saved as ..."
  std::string_view lock_note;  // LockNote::title_text
  std::string_view mode;       // "recording to FILE", "replay of FILE (Esc: menu)"
};

// The online link's state as the note beside the picture says it, from
// the session's status for the title ("waiting for PLAYER 2 to join on port
// 7531 (Esc: menu)" as "WAITING FOR PLAYER 2 ON PORT 7531", a spectator's
// "watching the match ABCD-EFGH at the relay HOST:PORT" as "WATCHING
// ABCD-EFGH"); "" for none.
std::string link_note_for(std::string_view status);

// Whether two statuses of the link differ in the round trip's figure alone
// ("round trip 23 ms" against "round trip 31 ms"): a window shows such a
// change at its leisure, not the moment each heartbeat measures it.
bool only_round_trip_differs(std::string_view shown, std::string_view now);

// "VOXA ZEPRA CYCLES", then each part there is after " - ", most pressing first.
std::string window_title(const TitleParts& parts);

// The note as a frame of 8 x the longest line's length by 8 x the lines:
// each character's 8x8 glyph in kNoteInk on black, each line centred.
RgbFrame note_frame(const std::vector<std::string>& lines);

}  // namespace hosts::common
