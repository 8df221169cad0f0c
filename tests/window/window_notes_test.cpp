// What the window says of its own: the lock-key warning for each state of
// the two locks, the title built from its parts, and the note's pixels in
// the game's font.
#include "hosts/sdl/window_notes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using hosts::sdl::lock_note_for;
using hosts::sdl::window_title;

struct LockCase {
  bool caps_lock_on;
  bool num_lock_on;
  const char* title_text;  // nullptr: no note at all
  const char* window_text;
};

TEST(LockNote, SaysWhichLockIsOffAndFitsTheGamesFortyColumns) {
  const LockCase cases[] = {
      {false, false, "CapsLock and NumLock are off: turn them on to steer",
       "TURN CAPSLOCK AND NUMLOCK ON TO STEER"},
      {false, true, "CapsLock is off: the letter keys do not steer",
       "CAPSLOCK IS OFF: LETTERS DO NOT STEER"},
      {true, false, "NumLock is off: the keypad does not steer",
       "NUMLOCK IS OFF: THE KEYPAD CANNOT STEER"},
      {true, true, nullptr, nullptr},
  };
  for (const LockCase& c : cases) {
    const std::optional<hosts::sdl::LockNote> note = lock_note_for(c.caps_lock_on, c.num_lock_on);
    SCOPED_TRACE(testing::Message()
                 << "CapsLock " << c.caps_lock_on << ", NumLock " << c.num_lock_on);
    ASSERT_EQ(note.has_value(), c.title_text != nullptr);
    if (!note) continue;
    EXPECT_EQ(note->title_text, c.title_text);
    EXPECT_EQ(note->window_text, c.window_text);
    EXPECT_LE(note->window_text.size(), 40u) << "must fit a 320-pixel-wide window";
  }
}

TEST(WindowTitle, IsTheGamesNameThenEachPartMostPressingFirst) {
  EXPECT_EQ(window_title({}), "VOXA ZEPRA CYCLES");
  EXPECT_EQ(window_title({"", "", "recording to m.txt"}), "VOXA ZEPRA CYCLES - recording to m.txt");
  EXPECT_EQ(window_title({"screenshot saved as /p/a.png", "CapsLock is off", "recording to m.txt"}),
            "VOXA ZEPRA CYCLES - screenshot saved as /p/a.png - CapsLock is off - recording to "
            "m.txt");
  EXPECT_EQ(window_title({"", "NumLock is off", ""}), "VOXA ZEPRA CYCLES - NumLock is off");
}

// The frame as rows of '#' (ink) and '.' (black); any other colour is '?'.
std::vector<std::string> as_art(const hosts::common::RgbFrame& frame) {
  const std::uint32_t ink = 0xFFFF55;
  std::vector<std::string> rows;
  for (int y = 0; y < frame.height; ++y) {
    std::string row;
    for (int x = 0; x < frame.width; ++x) {
      const std::uint32_t pixel = frame.pixels[static_cast<std::size_t>(y * frame.width + x)];
      row += pixel == ink ? '#' : pixel == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(NoteFrame, DrawsEachCharacterInTheGamesFontInYellowOnBlack) {
  const hosts::common::RgbFrame frame = hosts::sdl::note_frame("I:");
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 8);
  const std::vector<std::string> expected = {
      // clang-format off
      ".####...........",
      "..##......##....",
      "..##......##....",
      "..##............",
      "..##............",
      "..##......##....",
      ".####.....##....",
      "................",
      // clang-format on
  };
  EXPECT_EQ(as_art(frame), expected);
}

}  // namespace
