// What the window says of its own: the lock-key warning for each state of
// the two locks, the title built from its parts, and the note's pixels in
// the game's font.
#include "hosts/common/window_notes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using hosts::common::lock_note_for;
using hosts::common::window_title;

using hosts::common::LockNeeds;

// The first pair tells which player steers with letters and so needs CapsLock, the second which
// player steers with the keypad and so needs NumLock. The last flag says that the answers need
// capitals. Here player 1 has letters and player 2 the keypad.
const LockNeeds kClassicNeeds = {{true, false}, {false, true}, true};
// Nobody is on the keypad, so NumLock being off must produce no note.
const LockNeeds kArrowsNeeds = {{true, false}, {false, false}, true};

// One state of the locks with the keys in use, and both wordings expected for it. When title_text
// is nullptr, one_line is nullptr too and is never compared.
struct LockCase {
  const char* name;
  bool caps_lock_on;
  bool num_lock_on;
  LockNeeds needs;
  const char* title_text;  // nullptr: no note at all
  const char* one_line;
};

// The title says in full what each prompt takes (the title's question
// takes y as well as Y, so only R, B and the play-again Y/N need capitals);
// the note below the picture has one line.
TEST(LockNote, NamesWhatEachLockThatIsOffTakesAwayForTheKeysInUse) {
  // With both locks off, the title joins the two complaints with a semicolon, while the single
  // line has a wording of its own. A lock that is off counts only if the needs use it: the last
  // case has both off and still expects no note.
  const LockCase cases[] = {
      {"both off", false, false, kClassicNeeds,
       "CapsLock off: player 1 cannot steer; R, B, play-again Y/N need capitals; NumLock off: "
       "the keypad cannot steer",
       "TURN CAPSLOCK AND NUMLOCK ON TO PLAY"},
      {"caps off", false, true, kClassicNeeds,
       "CapsLock off: player 1 cannot steer; R, B, play-again Y/N need capitals",
       "NEED CAPSLOCK: STEERING, R, B, LAST Y/N"},
      {"num off", true, false, kClassicNeeds, "NumLock off: the keypad cannot steer",
       "NUMLOCK OFF: THE KEYPAD CANNOT STEER"},
      {"both on", true, true, kClassicNeeds, nullptr, nullptr},
      {"arrows: NumLock matters to nobody", true, false, kArrowsNeeds, nullptr, nullptr},
      {"arrows, both off: CapsLock still matters", false, false, kArrowsNeeds,
       "CapsLock off: player 1 cannot steer; R, B, play-again Y/N need capitals",
       "NEED CAPSLOCK: STEERING, R, B, LAST Y/N"},
      {"nobody steers with letters, the answers still need capitals",
       false,
       true,
       {{false, false}, {false, false}, true},
       "CapsLock off: R, B, play-again Y/N need capitals",
       "CAPSLOCK OFF: NO R, B, PLAY-AGAIN Y/N"},
      {"both players on letters",
       false,
       true,
       {{true, true}, {false, false}, false},
       "CapsLock off: players 1 and 2 cannot steer",
       "CAPSLOCK OFF: PLAYERS 1, 2 CANNOT STEER"},
      {"no letters needed at all",
       false,
       false,
       {{false, false}, {false, false}, false},
       nullptr,
       nullptr},
  };
  for (const LockCase& c : cases) {
    // The two lock states are both plain bools, CapsLock first, so swapping them would still
    // compile.
    const std::optional<hosts::common::LockNote> note =
        lock_note_for(c.caps_lock_on, c.num_lock_on, c.needs);
    SCOPED_TRACE(c.name);
    // This has to be an ASSERT: going on with a note where none was expected would compare its
    // text with a null pointer. A failure ends the whole test, so later cases are not run.
    ASSERT_EQ(note.has_value(), c.title_text != nullptr);
    if (!note) continue;
    // The longest text, for both locks off, has 109 characters. With the 17 of the game's name and
    // the 3 of the separator it makes a title of 129, one under the limit checked below, so there
    // is hardly room for longer wording.
    EXPECT_EQ(note->title_text, c.title_text);
    EXPECT_EQ(note->one_line, c.one_line);
    // The longest lines in the table have 39 characters, which leaves one column spare.
    EXPECT_LE(note->one_line.size(), 40u) << "must fit the picture's 40 columns";
    // A title bar shows some 120 characters of a 1280-pixel-wide window.
    EXPECT_LE(window_title({"", note->title_text, ""}).size(), 130u);
  }
}

// An empty part is left out together with its separator, so no " - " is doubled or left hanging at
// the end. The parts keep the order in which they are given.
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
  // Pixels are compared as whole values, so a slightly different yellow shows as '?' and fails the
  // comparison.
  const std::uint32_t ink = 0xFFFF55;
  std::vector<std::string> rows;
  for (int y = 0; y < frame.height; ++y) {
    std::string row;
    for (int x = 0; x < frame.width; ++x) {
      // Pixels lie row by row from the top, without padding: in a frame 16 wide, x 3 of row 2 is
      // at index 35.
      const std::uint32_t pixel = frame.pixels[static_cast<std::size_t>(y * frame.width + x)];
      row += pixel == ink ? '#' : pixel == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(NoteFrame, DrawsEachCharacterInTheGamesFontInYellowOnBlack) {
  // Each character takes a cell of 8 by 8 pixels, so two characters give 16 by 8.
  const hosts::common::RgbFrame frame = hosts::common::note_frame({"I:"});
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

TEST(NoteFrame, CentresEachLineUnderTheLongest) {
  // The longest line has 3 characters, 24 pixels, and the second has 8, so (24 - 8) / 2 = 8 black
  // pixels go on either side of it.
  const std::vector<std::string> art = as_art(hosts::common::note_frame({"I:I", "I"}));
  // Both sizes are asserted because the checks below index into the rows.
  ASSERT_EQ(art.size(), 16u);
  ASSERT_EQ(art[0].size(), 24u);
  // The lone I of the second line stands where the colon stands above it.
  EXPECT_EQ(art[8],
            "........"
            ".####..."
            "........");
  // The second line starts at row 8, so row 14 is the seventh row of its cell, the foot of the I.
  EXPECT_EQ(art[14],
            "........"
            ".####..."
            "........");
}

TEST(LinkNote, SaysTheOnlineStateInShort) {
  // The note is in capitals and drops what the strip has no room for: the hint about Esc, the
  // input delay, and the address once connected. Statuses that begin alike must still be told
  // apart by what follows, as with the port after "waiting for PLAYER 2" or the text after the
  // match's code. An empty status gives an empty note.
  const std::pair<const char*, const char*> cases[] = {
      {"waiting for PLAYER 2 to join on port 7531 (Esc: menu)",
       "WAITING FOR PLAYER 2 ON PORT 7531"},
      {"joining 10.0.0.2:7531 (Esc: menu)", "JOINING 10.0.0.2:7531"},
      {"PLAYER 1 at 10.0.0.2:7531, round trip 23 ms, input delay 2 steps",
       "CONNECTED TO PLAYER 1, ROUND TRIP 23 MS"},
      {"waiting for PLAYER 2", "WAITING FOR PLAYER 2"},
      // A spectator's, short enough for the strip.
      {"asking the relay 127.0.0.1:7532 to watch the match ABCD-EFGH (Esc cancels)",
       "REACHING THE RELAY TO WATCH ABCD-EFGH"},
      {"watching the match ABCD-EFGH: waiting for it to begin (Esc cancels)",
       "WATCHING ABCD-EFGH: NOT BEGUN"},
      {"watching the match ABCD-EFGH at the relay relay.example:7532", "WATCHING ABCD-EFGH"},
      {"watching the match ABCD-EFGH: waiting for the players", "WATCHING ABCD-EFGH: WAITING"},
      {"", ""},
  };
  for (const auto& [status, note] : cases) {
    EXPECT_EQ(hosts::common::link_note_for(status), note) << status;
  }
}

// True needs both halves: the round trip has changed, and everything around it is the same. Two
// equal statuses therefore give false, as do two empty ones.
TEST(LinkNote, ARoundTripMeasuredAgainIsTheOnlyChangeAWindowMayShowLater) {
  struct Case {
    const char* shown;
    const char* now;
    bool only_round_trip;
  };
  // The first case goes from 49 to 8 ms, so the number may change its length and the texts cannot
  // be compared position by position. In the third the round trip changes as well, but the input
  // delay going from 1 to 2 steps makes it false.
  const Case cases[] = {
      {"PLAYER 2 at 127.0.0.1, round trip 49 ms, input delay 1 step",
       "PLAYER 2 at 127.0.0.1, round trip 8 ms, input delay 1 step", true},
      {"PLAYER 2 at 127.0.0.1, round trip 49 ms, input delay 1 step",
       "PLAYER 2 at 127.0.0.1, round trip 49 ms, input delay 1 step", false},
      // Anything else that changes is news at once.
      {"PLAYER 2 at 127.0.0.1, round trip 49 ms, input delay 1 step",
       "PLAYER 2 at 127.0.0.1, round trip 40 ms, input delay 2 steps", false},
      {"PLAYER 2 at 127.0.0.1, round trip 49 ms, input delay 1 step", "PLAYER 2 left the match",
       false},
      {"joining 10.0.0.2:7531 (Esc: menu)",
       "PLAYER 1 at 10.0.0.2:7531, round trip 23 ms, input delay 2 steps", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hosts::common::only_round_trip_differs(c.shown, c.now), c.only_round_trip)
        << c.shown << " / " << c.now;
  }
}

}  // namespace
