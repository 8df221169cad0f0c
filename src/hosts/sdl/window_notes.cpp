// The window's own texts and the note's pixels, in the game's font.
#include "hosts/sdl/window_notes.hpp"

#include "program_identity.hpp"
#include "services/font8x8.hpp"

namespace hosts::sdl {

// Words the lock-key warning in two forms, joins the title from whichever parts are present, and
// turns a line of text into pixels one glyph at a time.
std::optional<LockNote> lock_note_for(bool caps_lock_on, bool num_lock_on) {
  if (!caps_lock_on && !num_lock_on) {
    return LockNote{"CapsLock and NumLock are off: turn them on to steer",
                    "TURN CAPSLOCK AND NUMLOCK ON TO STEER"};
  }
  if (!caps_lock_on) {
    return LockNote{"CapsLock is off: the letter keys do not steer",
                    "CAPSLOCK IS OFF: LETTERS DO NOT STEER"};
  }
  if (!num_lock_on) {
    // The top-row digits still steer player 2; only the keypad's do not.
    return LockNote{"NumLock is off: the keypad does not steer",
                    "NUMLOCK IS OFF: THE KEYPAD CANNOT STEER"};
  }
  return std::nullopt;
}

std::string window_title(const TitleParts& parts) {
  std::string title = app::kTitle;
  // An empty part adds no separator: a lock note alone gives the title, one " - " and the note.
  for (const std::string_view part : {parts.message, parts.lock_note, parts.mode}) {
    if (!part.empty()) title += " - " + std::string(part);
  }
  return title;
}

common::RgbFrame note_frame(std::string_view text) {
  constexpr int kCell = 8;
  const std::uint32_t ink = (std::uint32_t{kNoteInk.red} << 16) |
                            (std::uint32_t{kNoteInk.green} << 8) | std::uint32_t{kNoteInk.blue};
  common::RgbFrame frame;
  frame.width = kCell * static_cast<int>(text.size());
  frame.height = kCell;
  // Zero is the black background; empty text gives a frame of width 0 with no pixels.
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * kCell, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(text[i]));
    for (int row = 0; row < kCell; ++row) {
      for (int bit = 0; bit < kCell; ++bit) {
        // The high bit is the leftmost pixel: bit 0 tests 0x80, bit 7 tests 0x01.
        if ((glyph[static_cast<std::size_t>(row)] & (0x80 >> bit)) == 0) continue;
        // In a five-character note (width 40), i = 2, row 1, bit 3 lands at 40 + 16 + 3 = 59.
        const std::size_t at =
            static_cast<std::size_t>(row) * frame.width + static_cast<std::size_t>(i) * kCell + bit;
        frame.pixels[at] = ink;
      }
    }
  }
  return frame;
}

}  // namespace hosts::sdl
