// The window's own aids, in a real window on a virtual X screen: F12 saves
// the picture as the monitor showed it (4:3, 960x720 for the 320-pixel
// screens) into the pictures folder under names that never replace a file,
// and says where in the title; with CapsLock or NumLock off the window says
// what that costs in its title and in a note in a strip it grows below the
// picture, which neither covers nor shrinks the picture.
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
    // The monitor's 4:3 at 3 x 3.6, whatever pixels the window drew.
    EXPECT_TRUE(shows_text(*shot, {0, 0, 960, 720}, 40, 2, 1, kTitleRow, kWhite)) << name;
  }
  EXPECT_TRUE(names_in(working.path()).empty()) << "a screenshot went to the working folder";
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title().find(" - screenshot saved as " + pictures.path() + "/zepra-") !=
           std::string::npos;
  })) << game.title();
  EXPECT_TRUE(game.process().running()) << "the game goes on";
}

// A fresh account: no pictures folder anywhere. F12 makes ~/Pictures and
// says so, rather than leave the shot in the folder the game was started in.
TEST(Screenshot, WithNoPicturesFolderF12MakesPicturesInTheHomeFolder) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder home;
  TemporaryFolder working;
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"}, {{"HOME", home.path()}, {"XDG_PICTURES_DIR", ""}},
                     working.path());
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.type_keys({"F12"});
  const std::string pictures = home.path() + "/Pictures";
  ASSERT_TRUE(poll_until(10s, [&] {
    return std::filesystem::is_directory(pictures) && names_in(pictures).size() == 1;
  })) << game.process().standard_error();
  EXPECT_TRUE(is_shot_name(names_in(pictures).front())) << names_in(pictures).front();
  EXPECT_TRUE(names_in(working.path()).empty()) << "a screenshot went to the working folder";
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title().find(" - screenshot saved as " + pictures + "/zepra-") != std::string::npos;
  })) << game.title();
}

bool any_yellow(const Picture& picture) {
  return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                     [](const Rgb& pixel) { return pixel == kYellow; });
}

// The window keeps a strip of 48 pixels below its 960x800 picture for one
// line of note, in glyph pixels of the picture's 3 x 4 window pixels: the
// window and the picture stay put as the note comes, changes and goes.
TEST(LockKeys, WhileOffTheWindowSaysWhatItCostsBelowThePictureAndInItsTitle) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"}, {}, {}, Locks::AsTheyStart);
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  // The window learns the locks' state once it has the keyboard. (The lock
  // keys are no first key: the menu's hint stays.)
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title() ==
           "VOXA ZEPRA CYCLES - Esc: menu - CapsLock off: player 1 cannot steer; R, B, "
           "play-again Y/N need capitals; NumLock off: the keypad cannot steer";
  })) << game.title();
  std::optional<Picture> both_off = grab_when(game, 10s, [&](const Picture& p) {
    return p.height == 848 && shows_text(p, kDefaultBox, 40, 2, 1, kTitleRow, kWhite) &&
           shows_note(p, {48, 808, 864, 32}, {"TURN CAPSLOCK AND NUMLOCK ON TO PLAY"});
  });
  ASSERT_TRUE(both_off) << "no whole picture with the note in the strip below it";
  EXPECT_EQ(both_off->width, 960);

  game.press_keys({"Caps_Lock"});
  ASSERT_TRUE(poll_until(5s, [&] {
    return game.title() == "VOXA ZEPRA CYCLES - Esc: menu - NumLock off: the keypad cannot steer";
  })) << game.title();
  EXPECT_TRUE(grab_when(game, 5s, [](const Picture& p) {
    return p.height == 848 && shows_text(p, kDefaultBox, 40, 2, 1, kTitleRow, kWhite) &&
           shows_note(p, {48, 808, 864, 32}, {"NUMLOCK OFF: THE KEYPAD CANNOT STEER"});
  })) << "the note did not change in its strip";

  game.press_keys({"Num_Lock"});
  ASSERT_TRUE(poll_until(5s, [&] { return game.title() == "VOXA ZEPRA CYCLES - Esc: menu"; }))
      << game.title();
  // The lock keys were no first key: the strip says how to reach the menu.
  EXPECT_TRUE(grab_when(game, 5s, [](const Picture& p) {
    return p.height == 848 && shows_text(p, kDefaultBox, 40, 2, 1, kTitleRow, kWhite) &&
           shows_note(p, {372, 808, 216, 32}, {"ESC: MENU"});
  })) << "no menu hint once the locks were on";
  game.type_keys({"N"});
  const std::optional<Picture> both_on =
      grab_when(game, 5s, [](const Picture& p) { return p.height == 848 && !any_yellow(p); });
  ASSERT_TRUE(both_on) << "the note did not go, or the window changed its size";
}

}  // namespace
