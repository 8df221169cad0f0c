// The settings that stay: each entry read into its setting or reported by
// line and ignored, the file's place from the environment, the values
// written back into the player's own file, and the file itself on disk.
#include "hosts/common/desktop_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "headless/temp_folder.hpp"
#include "hosts/common/output_file.hpp"

namespace {

using namespace hosts::common;

// Both steps report into the caller's one list, so a test that expects no problems, or exactly
// one, covers the splitting into lines as well as the reading of values.
DesktopSettings read(const std::string& text, std::vector<SettingsLineProblem>& problems) {
  const SettingsDocument document = SettingsDocument::parse(text, problems);
  return read_desktop_settings(document, problems);
}

TEST(DesktopSettings, ReadsEveryKindOfSetting) {
  std::vector<SettingsLineProblem> problems;
  // The switches are spelled in different ways on purpose: yes, on and 1 for true, false and no
  // for false. The [menu] entries are only shown to be accepted without a problem; no expectation
  // below reads their values.
  const DesktopSettings settings = read(
      "[window]\nscale = 4\nfullscreen = yes\ninteger-scale = on\nsquare-pixels = false\n"
      "filter = nearest\nwidth = 1000\nheight = 700\n"
      "[sound]\nmute = 1\nvolume = 35\n"
      "[keys]\npreset = arrows\nKP5 = Enter\nspace = W\n"
      "[pads]\nenabled = no\nx = slower\n"
      "[computer]\nlevel = hard\n"
      "[online]\nrelay = ws://relay.example:7532\n"
      "[menu]\nway = join\nlevel = easy\nside = right\nplace = 10.0.0.2:7532\n",
      problems);
  // The message is built only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(problems.empty()) << problems.front().message;
  // The settings are optionals, and an empty optional equals no value, so each comparison also
  // proves that the entry was set.
  EXPECT_EQ(settings.scale, 4);
  EXPECT_EQ(settings.fullscreen, true);
  EXPECT_EQ(settings.integer_scale, true);
  EXPECT_EQ(settings.square_pixels, false);
  EXPECT_EQ(settings.filter, "nearest");
  EXPECT_EQ(settings.window_width, 1000);
  EXPECT_EQ(settings.window_height, 700);
  EXPECT_EQ(settings.mute, true);
  EXPECT_EQ(settings.volume, 35);
  EXPECT_EQ(settings.keys, "arrows");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The file says "space" and the setting says "Space": key names are matched without regard to
  // case and come back in the key map's own spelling. The pairs keep the order of the file.
  EXPECT_EQ(settings.key_overrides, (Pairs{{"KP5", "Enter"}, {"Space", "W"}}));
  EXPECT_EQ(settings.pads, false);
  EXPECT_EQ(settings.pad_overrides, (Pairs{{"x", "slower"}}));
  EXPECT_EQ(settings.computer_level, "hard");
  EXPECT_EQ(settings.relay_url, "ws://relay.example:7532");
}

TEST(DesktopSettings, AWrongEntryIsReportedByLineAndTheEarlierGoodOneStands) {
  struct Case {
    const char* section;
    const char* line;
    const char* message_part;
  };
  // Both sides of a range are tried (0 and 17 for a scale of 1 to 16), and "3x" shows that a value
  // has to be a number to its end, not just start with one. Only a part of each message is given,
  // so the wording around it may change.
  const Case cases[] = {
      {"window", "scale = 0", "scale must be a whole number from 1 to 16"},
      {"window", "scale = 17", "from 1 to 16"},
      {"window", "scale = 3x", "not '3x'"},
      {"window", "fullscreen = maybe", "fullscreen must be yes or no"},
      {"window", "filter = blurry", "filter must be one of sharp, nearest"},
      {"window", "colour = green", "unknown setting 'colour' in [window]"},
      {"sound", "volume = 101", "volume must be a whole number from 0 to 100"},
      {"sound", "volume = -1", "from 0 to 100"},
      {"keys", "preset = wasd", "preset must be one of classic, arrows"},
      {"keys", "Flux = 8", "is not a key a map can name"},
      {"keys", "Up = nothing-at-all", "is not a key to type"},
      {"pads", "z = up", "'z' is not a pad button"},
      {"pads", "a = jump", "is not what a button can do"},
      {"computer", "level = brutal", "level must be one of easy, normal, hard"},
      {"online", "relay = relay.example", "relay must be a relay's address ws://HOST[:PORT]"},
      {"menu", "way = juggling", "way must be one of two, computer, demonstration, host"},
      {"menu", "side = middle", "side must be one of left, right"},
      {"menu", "colour = 1", "unknown setting 'colour' in [menu]"},
      {"colours", "ink = 3", "unknown section [colours]"},
  };
  for (const Case& bad : cases) {
    std::vector<SettingsLineProblem> problems;
    const std::string text = std::string("[window]\nscale = 2\n[sound]\nvolume = 20\n[") +
                             bad.section + "]\n" + bad.line + "\n";
    const DesktopSettings settings = read(text, problems);
    // Has to stop the case when it fails, since the next lines index the first problem.
    ASSERT_EQ(problems.size(), 1u) << bad.line;
    EXPECT_EQ(problems[0].line, 6) << bad.line;
    EXPECT_NE(problems[0].message.find(bad.message_part), std::string::npos)
        << bad.line << " gave: " << problems[0].message;
    EXPECT_EQ(settings.scale, 2) << bad.line;
    EXPECT_EQ(settings.volume, 20) << bad.line;
    // A refused key or button must leave no half-read pair behind.
    EXPECT_TRUE(settings.key_overrides.empty()) << bad.line;
    EXPECT_TRUE(settings.pad_overrides.empty()) << bad.line;
  }
}

TEST(DesktopSettings, TheFileLivesUnderXdgConfigHomeElseTheHomeFolder) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string path;
  };
  // An XDG_CONFIG_HOME that is set but empty counts as unset, and with neither variable the path
  // is empty, which saving refuses further down.
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/p"}}, "/cfg/zepra/zepra.conf"},
      {{{"HOME", "/home/p"}}, "/home/p/.config/zepra/zepra.conf"},
      // A relative XDG_CONFIG_HOME is to be ignored.
      {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/p"}}, "/home/p/.config/zepra/zepra.conf"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.config/zepra/zepra.conf"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // Answers as getenv does: null for a variable that is not set, an empty string for one set to
    // nothing. The pointer leads into the case's own map, so it stays valid throughout the call.
    const std::string path = settings_file_path([&](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(path, c.path);
  }
}

TEST(DesktopSettings, WritingKeepsThePlayersLinesAndTheScaleDropsTheRememberedSize) {
  std::vector<SettingsLineProblem> problems;
  // "shiny" is no known setting; it stands for a line the player wrote that saving must leave
  // alone.
  SettingsDocument document = SettingsDocument::parse(
      "# my settings\n[window]\nwidth = 800\nheight = 600\nshiny = yes\n[keys]\nUp = 8\n",
      problems);
  DesktopSettings settings;
  // The window's width and height stay unset in these settings. With a scale chosen, the two
  // remembered lines have to go from the document, or the old size would remain beside the new
  // scale.
  settings.scale = 2;
  settings.volume = 70;
  settings.keys = "arrows";
  // Lower case on purpose: it must find the existing "Up = 8" line and change it in place, not add
  // a second entry for the same key.
  settings.key_overrides = {{"up", "W"}};
  settings.computer_level = "easy";
  write_desktop_settings(settings, document);
  // New entries go to the end of their section, so scale follows shiny and preset follows Up.
  // Sections the document lacked are added at its end, each after a blank line.
  EXPECT_EQ(document.text(),
            "# my settings\n[window]\nshiny = yes\nscale = 2\n[keys]\nUp = W\npreset = arrows\n"
            "\n[sound]\nvolume = 70\n\n[computer]\nlevel = easy\n");
  // Read back, it says the same (the unknown line is still reported).
  std::vector<SettingsLineProblem> again;
  const DesktopSettings read_back = read(document.text(), again);
  EXPECT_EQ(again.size(), 1u);
  EXPECT_EQ(read_back.scale, 2);
  EXPECT_EQ(read_back.volume, 70);
  EXPECT_EQ(read_back.keys, "arrows");
  EXPECT_EQ(read_back.computer_level, "easy");
  // The dropped width must not come back as a setting either.
  EXPECT_FALSE(read_back.window_width.has_value());
}

TEST(DesktopSettingsFile, AMissingFileIsFineAndBadLinesComeOnceEachInLineOrder) {
  TempFolder folder;
  const std::string path = folder.file("zepra.conf");
  // Nothing has been written at this path yet. A first start looks like this, so it gives empty
  // settings and no message.
  const LoadedSettings missing = load_settings_file(path);
  EXPECT_TRUE(missing.messages.empty());
  EXPECT_FALSE(missing.settings.scale.has_value());

  std::ofstream(path) << "[window]\nscale = 99\nnonsense\nfullscreen = yes\n";
  const LoadedSettings loaded = load_settings_file(path);
  const std::vector<std::string> expected = {
      path + ":2: scale must be a whole number from 1 to 16, not '99'; line ignored",
      path + ":3: expected 'name = value' or '[section]'; line ignored",
  };
  // The whole list is compared, so a line reported twice or out of order fails as well.
  EXPECT_EQ(loaded.messages, expected);
  EXPECT_EQ(loaded.settings.fullscreen, true);
}

// A settings file can hold anything, and a terminal obeys the control
// sequences it is sent: every message shows the file's text escaped and cut.
TEST(DesktopSettingsFile, MessagesEscapeControlBytesAndCutLongValues) {
  TempFolder folder;
  const std::string path = folder.file("zepra.conf");
  const std::string long_value(200, 'v');
  struct Case {
    std::string line;
    std::string message_part;
  };
  // The cut counts the file's bytes before they are escaped: in the pads case \x9b and 39 letters
  // make the 40, although they take up 43 characters in the message. Section names, setting names,
  // key names and values each have a case, as each of them can reach a message.
  const Case cases[] = {
      {"[window]\nscale = 2\x1b]0;owned\x07", "not '2\\x1b]0;owned\\x07'"},
      {"[sound]\nvolume = " + long_value, "not '" + long_value.substr(0, 40) + "...'"},
      {"[keys]\nUp = \x1b[2J", "'\\x1b[2J' is not a key to type"},
      {"[keys]\n" + long_value + " = W", "'" + long_value.substr(0, 40) + "...' is not a key"},
      {"[pads]\na = \x9b" + long_value, "'\\x9b" + long_value.substr(0, 39) + "...' is not what"},
      {"[window]\n\x1b[31m = 1", "'\\x1b[31m' is not a setting's name"},
      {"[" + long_value + "]\nx = 1", "unknown section [" + long_value.substr(0, 40) + "...]"},
  };
  for (const Case& c : cases) {
    // Truncated for each case, so only that case's line can give a message; binary, so the bytes
    // arrive unchanged.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.line << "\n";
    const LoadedSettings loaded = load_settings_file(path);
    ASSERT_EQ(loaded.messages.size(), 1u) << c.line;
    const std::string& message = loaded.messages[0];
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    // Counts the bytes outside printable ASCII, 32 to 126. The casts are needed because char may
    // be signed: 0x9b would then be negative and pass for less than 32 but not for more than 127.
    EXPECT_EQ(std::count_if(message.begin(), message.end(),
                            [](char b) {
                              return static_cast<unsigned char>(b) < 32 || b == 127 ||
                                     static_cast<unsigned char>(b) > 127;
                            }),
              0)
        << message;
    // The path is allowed for separately because the temporary folder's name may vary in length. A
    // 200-byte value shown uncut would break this limit by itself.
    EXPECT_LT(message.size(), path.size() + 200) << message;
  }
}

TEST(DesktopSettingsFile, SavingMakesTheFolderAndReplacesTheFileWhole) {
  TempFolder folder;
  const std::string path = folder.file("config/zepra/zepra.conf");
  SettingsDocument document;
  // The document starts empty, so this makes the section as well as the entry.
  document.set("window", "scale", "2");
  save_settings_file(path, document);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "[window]\nscale = 2\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"config"});
  // The distance to the end iterator is the number of entries in the folder; one means the
  // settings file alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("config/zepra")),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left beside it";

  // A folder in the way: nothing written, the reason named.
  std::ofstream(folder.file("blocker")) << "a file, not a folder";
  // The folder cannot be made because "blocker" is a plain file.
  EXPECT_THROW(save_settings_file(folder.file("blocker/zepra/zepra.conf"), document), OutputError);
  // The empty path is what an environment without a home gives; saving must fail aloud, not drop
  // the settings.
  EXPECT_THROW(save_settings_file("", document), OutputError);
}

}  // namespace
