// Desktop play in a real window on a virtual X screen: the arrows key map
// steers player 2 without NumLock; the Pause key holds the game, and the
// key that ends the pause reaches nothing, so a match recorded across a
// pause replays exactly; and the settings file carries the window's options
// and its size from one run to the next, with its bad lines reported once
// and never fatal, and a file it refuses never written over.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_e2e;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

bool start_prompt_shows(const Picture& p) {
  return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
}

int trail_above_player_two(const Picture& p) {
  int trail = 0;
  for (int y = 20; y <= 90; ++y) {
    for (int x = 210; x <= 234; ++x) trail += screen_pixel(p, kDefaultBox, x, y) == kCyan;
  }
  return trail;
}

TEST(ArrowsKeyMap, TheUpArrowTurnsPlayerTwoUpWithNumLockOff) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  TemporaryFolder folder;
  GameUnderTest game(screen, {"--mute", "--keys", "arrows", "--trace", "trace.jsonl"}, {},
                     folder.path(), Locks::AsTheyStart);
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  // Both locks are off: the letters still need CapsLock, but nobody needs
  // NumLock any more, so the note says nothing of it.
  ASSERT_TRUE(poll_until(5s, [&] {
    return game.title().find("CapsLock off") != std::string::npos;
  })) << game.title();
  EXPECT_EQ(game.title().find("NumLock"), std::string::npos) << game.title();
  game.type_keys({"N"});
  ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows)) << "no start prompt";
  game.press_keys({"space", "Up"});
  const std::optional<Picture> crash = grab_when(game, 15s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #2 CRASHED!", kWhite);
  });
  ASSERT_TRUE(crash) << "player 2 did not turn up into the top border";
  EXPECT_GT(trail_above_player_two(*crash), 3 * 60) << "no trail going up from player 2's start";
  game.press_keys({"Escape"});
  ASSERT_TRUE(game.ask_to_close());
  ASSERT_TRUE(game.process().wait_for_exit(10s).has_value());
  // The game took the up arrow as the key string "8".
  EXPECT_NE(read_file(folder.path() + "/trace.jsonl").find(R"("op":"poll_key","result":"8")"),
            std::string::npos);
}

TEST(SettingsFile, ItsOptionsCountAndPlayingNeverWritesItAndBadLinesAreReportedOnce) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder config;
  const std::string file = config.path() + "/zepra/zepra.conf";
  std::filesystem::create_directories(config.path() + "/zepra");
  const std::string written = "# my settings\n[window]\nscale = 2\nthis is not a setting\n";
  std::ofstream(file) << written;
  const Environment environment = {{"XDG_CONFIG_HOME", config.path()}};
  const std::string complaint =
      "zepra: " + file + ":4: expected 'name = value' or '[section]'; line ignored";
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"}, environment);
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  // A 640x400 picture (whole pixels on the software path) and the strip
  // below it.
  EXPECT_TRUE(grab_when(game, 10s, [](const Picture& p) {
    return p.width == 640 && p.height == 424;
  })) << "scale = 2 did not give a 640x424 window";
  // Resized and made fullscreen: none of it is written back at the end.
  game.resize(800, 600);
  ASSERT_TRUE(
      grab_when(game, 10s, [](const Picture& p) { return p.width == 800 && p.height == 600; }));
  game.press_keys({"F11"});
  ASSERT_TRUE(
      grab_when(game, 10s, [](const Picture& p) { return p.width == 1280 && p.height == 1024; }));
  ASSERT_TRUE(game.ask_to_close());
  ASSERT_EQ(game.process().wait_for_exit(10s), std::optional<int>(0));
  EXPECT_EQ(occurrences(game.process().standard_error(), complaint), 1u)
      << game.process().standard_error();
  EXPECT_EQ(read_file(file), written);
}

TEST(SettingsFile, AKeptSizeIsUsedWhereItFitsTheScreenAndNeverWhereItWouldNot) {
  SKIP_WITHOUT_X_TOOLS();
  struct Case {
    const char* size_lines;
    int width;
    int height;
  };
  // The virtual screen is 1280x1024.
  const Case cases[] = {
      {"width = 800\nheight = 600\n", 800, 600},
      // From a larger screen: the default size instead (whole-number
      // pixels on the virtual screen's software path).
      {"width = 1600\nheight = 1200\n", 960, 848},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_lines);
    TemporaryFolder config;
    std::filesystem::create_directories(config.path() + "/zepra");
    std::ofstream(config.path() + "/zepra/zepra.conf") << "[window]\n" << c.size_lines;
    VirtualScreen screen;
    GameUnderTest game(screen, {"--mute"}, {{"XDG_CONFIG_HOME", config.path()}});
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    EXPECT_TRUE(grab_when(
        game, 10s, [&](const Picture& p) { return p.width == c.width && p.height == c.height; }))
        << "not " << c.width << "x" << c.height;
    ASSERT_TRUE(game.ask_to_close());
    ASSERT_EQ(game.process().wait_for_exit(10s), std::optional<int>(0));
  }
}

bool same_pixels(const Picture& a, const Picture& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TEST(PauseKey, HoldsTheGameAndTheKeyThatEndsItReachesNothingSoTheReplayIsExact) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  VirtualScreen screen;
  {
    GameUnderTest game(screen, {"--mute", "--record", "rec.txt", "--trace", "live.jsonl"}, {},
                       folder.path());
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    game.type_keys({"N"});
    ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows));
    game.type_keys({"space"});
    // Under way: the trails grow.
    ASSERT_TRUE(grab_when(
        game, 5s, [](const Picture& p) { return screen_pixel(p, kDefaultBox, 80, 100) == kCyan; }));
    game.press_keys({"Pause"});
    ASSERT_TRUE(poll_until(5s, [&] {
      return game.title().find("VOXA ZEPRA CYCLES - paused") == 0;
    })) << game.title();
    // Held: the picture stands still, the note in the window's strip, and
    // the window keeps its size.
    const std::optional<Picture> first = grab_when(game, 5s, [](const Picture& p) {
      return p.width == 960 && p.height == 848 &&
             shows_note(p, {132, 808, 696, 32}, {"PAUSED - PRESS A KEY TO GO ON"});
    });
    ASSERT_TRUE(first) << "no pause note in the strip below the picture";
    std::this_thread::sleep_for(800ms);
    const std::optional<Picture> later = game.grab();
    ASSERT_TRUE(later);
    EXPECT_TRUE(same_pixels(*first, *later)) << "the game moved on while paused";
    // "8" would turn player 2 up into the border: it only ends the pause.
    game.type_keys({"8"});
    ASSERT_TRUE(poll_until(5s, [&] {
      return game.title() == "VOXA ZEPRA CYCLES - recording to rec.txt";
    })) << game.title();
    // Nobody steers: player 1 meets player 2's trail first.
    ASSERT_TRUE(grab_when(game, 15s, [](const Picture& p) {
      return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #1 CRASHED!", kWhite);
    })) << "the round did not go on as unsteered";
    ASSERT_TRUE(game.ask_to_close());
    ASSERT_EQ(game.process().wait_for_exit(10s), std::optional<int>(0));
  }
  const std::string recording = read_file(folder.path() + "/rec.txt");
  EXPECT_EQ(recording.find("key 8"), std::string::npos) << recording;
  Process headless({ZEPRA_BINARY, "--headless", "rec.txt", "--trace", "replay.jsonl"}, {},
                   folder.path());
  EXPECT_EQ(headless.wait_for_exit(20s), std::optional<int>(0)) << headless.standard_error();
  const std::string live = read_file(folder.path() + "/live.jsonl");
  ASSERT_FALSE(live.empty());
  EXPECT_TRUE(read_file(folder.path() + "/replay.jsonl") == live)
      << "the replay's calls differ from the match played across the pause";
}

// The tests' virtual pad (ZEPRA_TEST_PAD, built into test builds only).
class VirtualPad {
 public:
  explicit VirtualPad(const TemporaryFolder& folder) : path_(folder.path() + "/pad.txt") {
    std::ofstream(path_, std::ios::trunc).flush();
  }
  const std::string& path() const { return path_; }
  void send(const std::string& line) const { std::ofstream(path_, std::ios::app) << line << "\n"; }
  void press(const std::string& button) const {
    send("press " + button);
    std::this_thread::sleep_for(100ms);
    send("release " + button);
  }

 private:
  std::string path_;
};

// Trail above player 1's start row, wherever along its way it turned (a
// busy machine may take a few steps to pass the press on).
int trail_above_player_one(const Picture& p) {
  int trail = 0;
  for (int y = 20; y <= 90; ++y) {
    for (int x = 58; x <= 150; ++x) trail += screen_pixel(p, kDefaultBox, x, y) == kCyan;
  }
  return trail;
}

TEST(Gamepad, APadPluggedInDuringPlaySteersPlayerOneWithTheDpadAndTheStick) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  VirtualScreen screen;
  const VirtualPad pad(folder);
  GameUnderTest game(screen, {"--mute", "--trace", "trace.jsonl"}, {{"ZEPRA_TEST_PAD", pad.path()}},
                     folder.path());
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  pad.send("plug");
  ASSERT_TRUE(poll_until(5s, [&] {
    return game.title().find("pad connected: Test Pad (player 1)") != std::string::npos;
  })) << game.title();
  // The south button is Enter: past the instructions question, then the round starts.
  pad.press("a");
  ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows)) << "A did not answer the question";
  pad.press("start");
  ASSERT_TRUE(grab_when(game, 5s, [](const Picture& p) { return !start_prompt_shows(p); }));
  pad.press("dpup");
  const std::optional<Picture> crash = grab_when(game, 15s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #1 CRASHED!", kWhite);
  });
  ASSERT_TRUE(crash);
  EXPECT_GT(trail_above_player_one(*crash), 3 * 30) << "the d-pad did not turn player 1 up";
  // The next round: the left stick pushed up does the same.
  ASSERT_TRUE(grab_when(game, 15s, start_prompt_shows)) << "no second round";
  pad.press("a");
  ASSERT_TRUE(grab_when(game, 5s, [](const Picture& p) { return !start_prompt_shows(p); }));
  pad.send("axis lefty -30000");
  const std::optional<Picture> second = grab_when(game, 15s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #1 CRASHED!", kWhite);
  });
  ASSERT_TRUE(second);
  EXPECT_GT(trail_above_player_one(*second), 3 * 30) << "the stick did not turn player 1 up";
  pad.send("axis lefty 0");
  pad.send("unplug");
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title().find("pad disconnected: Test Pad") != std::string::npos;
  })) << game.title();
  ASSERT_TRUE(game.ask_to_close());
  ASSERT_EQ(game.process().wait_for_exit(10s), std::optional<int>(0));
  // The game saw keys, the pad's cycle's: Enter and player 1's up.
  const std::string trace = read_file(folder.path() + "/trace.jsonl");
  EXPECT_NE(trace.find(R"("op":"poll_key","result":"W")"), std::string::npos);
  EXPECT_NE(trace.find(R"("op":"poll_key","result":"\u000d")"), std::string::npos);
}

TEST(Gamepad, PadsListsWhatIsConnectedAndExits) {
  TemporaryFolder folder;
  const VirtualPad pad(folder);
  EXPECT_EQ(run_for_output({ZEPRA_BINARY, "--pads"}, {{"ZEPRA_TEST_PAD", pad.path()}}),
            "no gamepads connected\n");
  pad.send("plug");
  EXPECT_EQ(run_for_output({ZEPRA_BINARY, "--pads"}, {{"ZEPRA_TEST_PAD", pad.path()}}),
            "pad 1: Test Pad (player 1)\n");
}

TEST(FocusPause, LeavingTheWindowInPlayPausesItUnlessAskedNotTo) {
  SKIP_WITHOUT_X_TOOLS();
  for (const bool pauses : {true, false}) {
    SCOPED_TRACE(pauses ? "by default" : "--no-focus-pause");
    VirtualScreen screen;
    std::vector<std::string> options = {"--mute"};
    if (!pauses) options.push_back("--no-focus-pause");
    GameUnderTest game(screen, options);
    const std::string window = game.wait_for_window();
    ASSERT_FALSE(window.empty()) << game.process().standard_error();
    game.type_keys({"N"});
    ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows));
    game.type_keys({"space"});
    ASSERT_TRUE(grab_when(game, 5s, [](const Picture& p) { return !start_prompt_shows(p); }));
    ASSERT_TRUE(game.give_focus(false));
    const bool paused =
        poll_until(3s, [&] { return game.title().find(" - paused") != std::string::npos; });
    EXPECT_EQ(paused, pauses) << game.title();
    if (pauses) {
      ASSERT_TRUE(game.give_focus(true));
      game.type_keys({"space"});
      EXPECT_TRUE(poll_until(5s, [&] {
        return game.title().find(" - paused") == std::string::npos;
      })) << game.title();
    }
    // Either way the round goes on to its crash.
    EXPECT_TRUE(grab_when(game, 15s, [](const Picture& p) {
      return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #1 CRASHED!", kWhite);
    }));
  }
}

// Pixels of colours the game's palettes do not have: the soft edges of the
// smooth step.
int blended_pixels(const Picture& p) {
  int count = 0;
  for (const Rgb& pixel : p.pixels) {
    const bool pure = pixel == kBlack || pixel == kWhite || pixel == kCyan || pixel == kMagenta ||
                      pixel == kGrey || pixel == kBlue || pixel == kYellow;
    count += pure ? 0 : 1;
  }
  return count;
}

TEST(SharpPicture, TheSmoothStepSoftensOnlyEdgesAndNearestHasNone) {
  SKIP_WITHOUT_X_TOOLS();
  for (const char* filter : {"sharp", "nearest"}) {
    SCOPED_TRACE(filter);
    TemporaryFolder config;
    std::filesystem::create_directories(config.path() + "/zepra");
    std::ofstream(config.path() + "/zepra/zepra.conf") << "[window]\nfilter = " << filter << "\n";
    VirtualScreen screen;
    GameUnderTest game(screen, {"--mute"}, {{"XDG_CONFIG_HOME", config.path()}});
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    // A filter chosen by name keeps the fractional 4:3 picture, 960x720,
    // even on the software path. Every screen pixel's centre is its own
    // colour either way.
    const std::optional<Picture> title = grab_when(game, 10s, [](const Picture& p) {
      return p.height == 764 && shows_text(p, {0, 0, 960, 720}, 40, 2, 1, kTitleRow, kWhite);
    });
    ASSERT_TRUE(title);
    const int blended = blended_pixels(*title);
    if (std::string_view(filter) == "sharp") {
      // Rows of 3.6 window pixels: a soft row at some edges, never more.
      EXPECT_GT(blended, 0);
      EXPECT_LT(blended, 960 * 720 / 20);
    } else {
      EXPECT_EQ(blended, 0);
    }
  }
}

}  // namespace
