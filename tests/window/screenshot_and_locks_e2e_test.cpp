// The window's own aids, in a real window on a virtual X screen: F12 saves
// the picture as the monitor showed it (4:3, 960x720 for the 320-pixel
// screens) into the pictures folder under names that never replace a file,
// and says where in the title; with CapsLock or NumLock off the window says
// so in its title and in a note below the picture, which makes room for it
// and never covers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"
#include "services/font8x8.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_e2e;

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// zepra-YYYYMMDD-HHMMSS.png, or the same with -2 before ".png".
bool is_shot_name(std::string_view name) {
  const std::string_view pattern = "zepra-dddddddd-dddddd";
  if (name.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (pattern[i] == 'd' ? !digit : name[i] != pattern[i]) return false;
  }
  const std::string_view rest = name.substr(pattern.size());
  return rest == ".png" || rest == "-2.png";
}

TEST(Screenshot, F12SavesTheDisplayedShapeInThePicturesFolderUnderNewNames) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder pictures;
  TemporaryFolder working;
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"}, {{"XDG_PICTURES_DIR", pictures.path()}}, working.path());
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  // Twice within a second or two: the second must not replace the first.
  game.type_keys({"F12", "F12"});
  ASSERT_TRUE(poll_until(10s, [&] { return names_in(pictures.path()).size() == 2; }))
      << game.process().standard_error();
  for (const std::string& name : names_in(pictures.path())) {
    EXPECT_TRUE(is_shot_name(name)) << name;
    const std::optional<Picture> shot = read_png_file(pictures.path() + "/" + name);
    ASSERT_TRUE(shot) << name;
    EXPECT_EQ(shot->width, 960);
    EXPECT_EQ(shot->height, 720);
    EXPECT_TRUE(shows_text(*shot, kDefaultBox, 40, 2, 1, kTitleRow, kWhite)) << name;
  }
  EXPECT_TRUE(names_in(working.path()).empty()) << "a screenshot went to the working folder";
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title().find(" - screenshot saved as " + pictures.path() + "/zepra-") !=
           std::string::npos;
  })) << game.title();
  EXPECT_TRUE(game.process().running()) << "the game goes on";
}

// At 960x720 the note's glyph pixels are 3x3 window pixels in a 36-pixel
// strip along the bottom (its glyphs from row 690), and the 4:3 picture
// shrinks to 912x684 above it.
constexpr PictureBox kPictureAboveNote{24, 0, 912, 684};
constexpr int kNoteTop = 690;
constexpr int kNoteScale = 3;

// Whether the note shows `text`, centred, in yellow on black.
::testing::AssertionResult shows_note(const Picture& picture, std::string_view text) {
  const int left = (picture.width - static_cast<int>(text.size()) * 8 * kNoteScale) / 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(text[i]));
    for (int line = 0; line < 8; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        const bool lit = (glyph[static_cast<std::size_t>(line)] & (0x80 >> bit)) != 0;
        const int x = left + (static_cast<int>(i) * 8 + bit) * kNoteScale + 1;
        const int y = kNoteTop + line * kNoteScale + 1;
        if (!(picture.at(x, y) == (lit ? kYellow : kBlack))) {
          return ::testing::AssertionFailure()
                 << "note '" << text[i] << "' has " << describe(picture.at(x, y)) << " at (" << x
                 << ", " << y << ")";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

bool any_yellow(const Picture& picture) {
  return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                     [](const Rgb& pixel) { return pixel == kYellow; });
}

TEST(LockKeys, WhileOffTheWindowSaysSoBelowThePictureAndInItsTitle) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"}, {}, {}, Locks::AsTheyStart);
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  // The window learns the locks' state once it has the keyboard.
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title() ==
           "VOXA ZEPRA CYCLES - CapsLock and NumLock are off: turn them on to steer";
  })) << game.title();
  std::optional<Picture> both_off = grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kPictureAboveNote, 40, 2, 1, kTitleRow, kWhite);
  });
  ASSERT_TRUE(both_off) << "the title screen is not whole above the note";
  EXPECT_TRUE(shows_note(*both_off, "TURN CAPSLOCK AND NUMLOCK ON TO STEER"));
  for (int y = 0; y < kPictureAboveNote.height; ++y) {
    for (const int x : {0, 23, 936, 959}) ASSERT_EQ(both_off->at(x, y), kBlack) << x << ", " << y;
  }

  game.press_keys({"Caps_Lock"});
  ASSERT_TRUE(poll_until(5s, [&] {
    return game.title() == "VOXA ZEPRA CYCLES - NumLock is off: the keypad does not steer";
  })) << game.title();
  EXPECT_TRUE(grab_when(game, 5s, [](const Picture& p) {
    return shows_note(p, "NUMLOCK IS OFF: THE KEYPAD CANNOT STEER");
  }));

  game.press_keys({"Num_Lock"});
  ASSERT_TRUE(poll_until(5s, [&] { return game.title() == "VOXA ZEPRA CYCLES"; })) << game.title();
  const std::optional<Picture> both_on = grab_when(game, 5s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 2, 1, kTitleRow, kWhite);
  });
  ASSERT_TRUE(both_on) << "the picture did not take the whole window back";
  EXPECT_FALSE(any_yellow(*both_on));
}

}  // namespace
