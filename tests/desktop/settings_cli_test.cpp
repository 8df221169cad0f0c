// The settings file as a player meets it through build/zepra: its values
// under the command line's, its bad lines reported once by file and line,
// --save-settings writing this run's options back, --print-keys and --help
// showing the map in force. --print-keys ends the program before any window,
// so these run without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "headless/temp_folder.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A player's home with a settings folder of its own.
class SettingsHome {
 public:
  std::string config_file() const { return home_.file("config/zepra/zepra.conf"); }
  void write_settings(const std::string& text) const {
    std::filesystem::create_directories(home_.file("config/zepra"));
    std::ofstream(config_file(), std::ios::binary) << text;
  }
  // Runs zepra with `arguments` (shell-safe) under this home.
  Outcome run(const std::string& arguments) const {
    const TempFolder capture;
    const std::string command = "cd '" + home_.path().string() + "' && XDG_CONFIG_HOME='" +
                                home_.file("config") + "' HOME='" + home_.path().string() +
                                "' '" ZEPRA_BINARY "' " + arguments + " </dev/null >'" +
                                capture.file("out") + "' 2>'" + capture.file("err") + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = read_file(capture.file("out"));
    outcome.err = read_file(capture.file("err"));
    return outcome;
  }

 private:
  TempFolder home_;
};

constexpr const char* kArrowsLine = "  Player 2: Up/8/KP8 up, Down/2/KP2 down";
constexpr const char* kClassicLine = "  Player 2: 8/KP8 up, 2/KP2 down";

TEST(SettingsCli, TheFilesKeyMapStandsUnlessTheCommandLineSaysOtherwise) {
  struct Case {
    const char* settings;
    const char* arguments;
    const char* shown;
  };
  const Case cases[] = {
      {nullptr, "--print-keys", kClassicLine},
      {nullptr, "--keys arrows --print-keys", kArrowsLine},
      {"[keys]\npreset = arrows\n", "--print-keys", kArrowsLine},
      {"[keys]\npreset = arrows\n", "--keys classic --print-keys", kClassicLine},
      {"[keys]\npreset = arrows\n", "--help", kArrowsLine},
      {"[keys]\nKP8 = W\n", "--print-keys", "  Player 1: KP8/W up,"},
  };
  for (const Case& c : cases) {
    SettingsHome home;
    if (c.settings != nullptr) home.write_settings(c.settings);
    const Outcome outcome = home.run(c.arguments);
    EXPECT_EQ(outcome.status, 0) << c.arguments << "\n" << outcome.err;
    EXPECT_NE(outcome.out.find(c.shown), std::string::npos) << c.arguments << "\n" << outcome.out;
    EXPECT_EQ(outcome.err, "") << c.arguments;
  }
}

TEST(SettingsCli, BadLinesAreReportedOnceWithFileAndLineAndNeverStopTheGame) {
  SettingsHome home;
  home.write_settings("[keys]\npreset = wasd\nthis is not a setting\npreset = arrows\n");
  const Outcome outcome = home.run("--print-keys");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string file = home.config_file();
  EXPECT_EQ(occurrences(outcome.err, file + ":2: preset must be one of classic, arrows"), 1u)
      << outcome.err;
  EXPECT_EQ(occurrences(outcome.err, file + ":3: expected 'name = value'"), 1u) << outcome.err;
  EXPECT_EQ(occurrences(outcome.err, "zepra: "), 2u) << outcome.err;
  EXPECT_NE(outcome.out.find(kArrowsLine), std::string::npos) << "the good lines still count";
}

TEST(SettingsCli, SaveSettingsKeepsThisRunsOptionsForTheNextRun) {
  SettingsHome home;
  home.write_settings("# mine\n[sound]\nvolume = 20\n");
  const Outcome saved =
      home.run("--keys arrows --volume 80 --scale 2 --fullscreen --save-settings --print-keys");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(saved.err.find("settings saved in " + home.config_file()), std::string::npos)
      << saved.err;
  const std::string text = read_file(home.config_file());
  for (const char* line : {"# mine\n", "volume = 80\n", "preset = arrows\n", "scale = 2\n",
                           "fullscreen = yes\n", "mute = no\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
  }
  EXPECT_EQ(occurrences(text, "volume"), 1u) << text;
  // The next run takes them without being told.
  const Outcome next = home.run("--print-keys");
  EXPECT_NE(next.out.find(kArrowsLine), std::string::npos) << next.out;
  EXPECT_EQ(next.err, "");
}

TEST(SettingsCli, ASettingsFileThatCannotBeWrittenIsAnErrorThatNamesIt) {
  SettingsHome home;
  // A file where the settings folder should be.
  std::ofstream(std::filesystem::path(home.config_file()).parent_path().parent_path().string())
      << "in the way";
  const Outcome outcome = home.run("--save-settings --print-keys");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("zepra: cannot write " + home.config_file()), std::string::npos)
      << outcome.err;
}

TEST(SettingsCli, AnUnknownKeyMapIsRefused) {
  SettingsHome home;
  const Outcome outcome = home.run("--keys wasd --print-keys");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--keys"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
