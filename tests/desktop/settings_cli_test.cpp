// The settings file as a player meets it through build/zepra: its values
// under the command line's, its bad lines reported once by file and line,
// --save-settings writing this run's options back, --print-keys and --help
// showing the map in force. --print-keys ends the program before any window,
// so these run without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
  const std::filesystem::path& path() const { return home_.path(); }
  void write_settings(const std::string& text) const {
    std::filesystem::create_directories(home_.file("config/zepra"));
    std::ofstream(config_file(), std::ios::binary) << text;
  }
  // Runs zepra with `arguments` (shell-safe) under this home, as `prefix`
  // (a command that runs the rest, or "") and killed after 20 s, so that a
  // run that hangs fails rather than holding the tests.
  Outcome run(const std::string& arguments, const std::string& prefix = "") const {
    const TempFolder capture;
    const std::string command = "cd '" + home_.path().string() + "' && XDG_CONFIG_HOME='" +
                                home_.file("config") + "' HOME='" + home_.path().string() +
                                "' timeout -s KILL 20 " + prefix + " '" ZEPRA_BINARY "' " +
                                arguments + " </dev/null >'" + capture.file("out") + "' 2>'" +
                                capture.file("err") + "'";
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
      {nullptr, "--keys ARROWS --print-keys", kArrowsLine},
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
    // --print-keys prints the key map and nothing else of the help.
    if (std::string_view(c.arguments).ends_with("--print-keys")) {
      EXPECT_EQ(outcome.out.rfind("Keys in play (key map ", 0), 0u) << outcome.out;
      EXPECT_EQ(outcome.out.find("Pads:"), std::string::npos) << outcome.out;
      EXPECT_EQ(outcome.out.find("Settings:"), std::string::npos) << outcome.out;
    }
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
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("zepra: cannot write " + home.config_file()), std::string::npos)
      << outcome.err;
}

// A settings file that cannot be read, is not a regular file or is far too
// large: each is refused in one line, the defaults stand (a FIFO once held
// --help for good), and the file is never written over, not even by
// --save-settings, which then fails.
TEST(SettingsCli, AFileThatIsNotReadIsSaidOnceAndNeverWrittenOver) {
  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {"fifo", "not a regular file"},
      {"too large", "larger than 1 MiB"},
      {"mode 000", "Permission denied"},
  };
  // The player's file, with a key map that would show if it were read.
  const std::string mine = "# my own notes\n[keys]\npreset = arrows\n";
  for (const Case& c : cases) {
    for (const char* arguments : {"--print-keys", "--help", "--save-settings --print-keys"}) {
      SCOPED_TRACE(std::string(c.name) + ": " + arguments);
      SettingsHome home;
      home.write_settings("");
      const std::string file = home.config_file();
      std::string prefix;
      std::string kept;
      if (std::string(c.name) == "fifo") {
        std::filesystem::remove(file);
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
      } else if (std::string(c.name) == "too large") {
        kept = mine + std::string((1 << 20) - mine.size() + 1, '#');
        home.write_settings(kept);
      } else {
        kept = mine;
        home.write_settings(kept);
        ASSERT_EQ(chmod(file.c_str(), 0), 0);
        // Root reads any file: the program then runs as nobody, in a home
        // it may write to (so that nothing but the fix keeps the file).
        if (geteuid() == 0) {
          prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
          for (const std::string& folder : {home.path().string(), home.path().string() + "/config",
                                            home.path().string() + "/config/zepra"}) {
            ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
          }
        }
      }
      const Outcome outcome = home.run(arguments, prefix);
      const bool saving = std::string(arguments).starts_with("--save-settings");
      EXPECT_EQ(outcome.status, saving ? 2 : 0) << outcome.err;
      EXPECT_NE(outcome.out.find(saving ? "" : kClassicLine), std::string::npos)
          << "the defaults stand\n"
          << outcome.out;
      EXPECT_EQ(
          occurrences(outcome.err, "zepra: cannot read settings " + file + ": " + c.why +
                                       "; using the defaults, and the file is left as it is\n"),
          1u)
          << outcome.err;
      EXPECT_EQ(occurrences(outcome.err, "\n"), saving ? 2u : 1u) << outcome.err;
      if (saving) {
        EXPECT_NE(outcome.err.find("zepra: settings not saved: " + file + " could not be read"),
                  std::string::npos)
            << outcome.err;
      }
      struct stat status {};
      ASSERT_EQ(lstat(file.c_str(), &status), 0);
      if (kept.empty()) {
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is still a FIFO";
      } else {
        chmod(file.c_str(), 0600);
        EXPECT_EQ(read_file(file), kept) << "the file is as the player left it";
      }
    }
  }
}

TEST(SettingsCli, AnUnknownKeyMapIsRefused) {
  SettingsHome home;
  const Outcome outcome = home.run("--keys wasd --print-keys");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--keys"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
