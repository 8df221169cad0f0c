// build/zepra played in a real window on a virtual X screen, checked by what
// a player sees and hears: the window's shape, the title, the first arena's
// obstacles where they belong and in their colours, keys as the keyboard
// types them, the crash message, the farewell that stays to be read, the
// quick ways out, and the crash chirp rising in pitch (SDL's disk audio
// driver writes the samples to a file).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"

namespace {

using namespace std::chrono_literals;
using window_e2e::Environment;
using window_e2e::GameUnderTest;
using window_e2e::Picture;
using window_e2e::PictureBox;
using window_e2e::Rgb;
using window_e2e::VirtualScreen;
using namespace window_e2e;  // the checks and colours of e2e_checks.hpp

// Waits for the window, answers the title question and waits for the first
// round's start prompt.
::testing::AssertionResult reach_first_start_prompt(GameUnderTest& game) {
  if (game.wait_for_window().empty()) {
    return ::testing::AssertionFailure() << "no window: " << game.process().standard_error();
  }
  game.type_keys({"N"});
  const bool prompt =
      grab_when(game, 10s, [](const Picture& p) {
        return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
      }).has_value();
  if (!prompt) return ::testing::AssertionFailure() << "no start prompt after \"N\"";
  return ::testing::AssertionSuccess();
}

// ---- The window and the title screen ----

struct ShapeCase {
  const char* name;
  std::vector<std::string> options;
  int window_width;
  int window_height;
  PictureBox box;
  int pixel_width;  // window pixels a screen pixel, across and down
  int pixel_height;
};

// Test names and failure messages show the case by its name.
void PrintTo(const ShapeCase& value, std::ostream* out) {
  *out << value.name;
}

// The virtual screen draws through SDL's software path, where every scale is
// in whole-number pixels unless a filter is chosen by name (SharpPicture in
// desktop_e2e_test.cpp keeps the fractional 960x720 that way).
const ShapeCase kShapeCases[] = {
    // Each window keeps a strip below the picture for one line of note.
    // Three window pixels across and four down for each screen pixel.
    {"DefaultIsWholePixels960x800", {}, 960, 848, kDefaultBox, 3, 4},
    {"ScaleOne", {"--scale", "1"}, 320, 212, {0, 0, 320, 200}, 1, 1},
    {"SquarePixels", {"--square-pixels", "--scale", "2"}, 640, 424, {0, 0, 640, 400}, 2, 2},
    {"IntegerScale", {"--integer-scale"}, 960, 848, {0, 0, 960, 800}, 3, 4},
};

// Whether every screen pixel in `box` is exactly `width` x `height` window
// pixels: along every row and column of the box the colour changes only
// where a screen pixel begins.
::testing::AssertionResult pixels_are_even(const Picture& p, const PictureBox& box, int width,
                                           int height) {
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x) {
      if (y > box.y && p.at(x, y) != p.at(x, y - 1) && (y - box.y) % height != 0) {
        return ::testing::AssertionFailure() << "a row edge at window row " << y;
      }
      if (x > box.x && p.at(x, y) != p.at(x - 1, y) && (x - box.x) % width != 0) {
        return ::testing::AssertionFailure() << "a column edge at window column " << x;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class WindowShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(WindowShape, TitleScreenFillsItsPictureBox) {
  SKIP_WITHOUT_X_TOOLS();
  const ShapeCase& shape = GetParam();
  VirtualScreen screen;
  std::vector<std::string> options = shape.options;
  options.push_back("--mute");
  GameUnderTest game(screen, options);
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  const std::optional<Picture> picture = grab_when(game, 10s, [&](const Picture& p) {
    return p.width == shape.window_width && p.height == shape.window_height &&
           shows_text(p, shape.box, 40, 2, 1, std::string(kTitleRow), kWhite);
  });
  ASSERT_TRUE(picture) << "no " << shape.window_width << "x" << shape.window_height
                       << " window with the title";
  EXPECT_TRUE(shows_text(*picture, shape.box, 40, 12, 1, "Do you want Instructions?", kWhite));
  EXPECT_TRUE(pixels_are_even(*picture, shape.box, shape.pixel_width, shape.pixel_height));
}

INSTANTIATE_TEST_SUITE_P(Options, WindowShape, ::testing::ValuesIn(kShapeCases),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(WindowResize, KeepsTheShapeBetweenBlackBars) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.resize(1280, 848);
  constexpr PictureBox kCentred{160, 0, 960, 800};
  const std::optional<Picture> picture = grab_when(game, 10s, [&](const Picture& p) {
    return p.width == 1280 && p.height == 848 &&
           shows_text(p, kCentred, 40, 2, 1, std::string(kTitleRow), kWhite);
  });
  ASSERT_TRUE(picture) << "the title is not redrawn in the middle of the wider window";
  for (int y = 0; y < 848; y += 7) {
    ASSERT_EQ(picture->at(0, y), kBlack) << "left bar, row " << y;
    ASSERT_EQ(picture->at(159, y), kBlack) << "left bar, row " << y;
    ASSERT_EQ(picture->at(1120, y), kBlack) << "right bar, row " << y;
    ASSERT_EQ(picture->at(1279, y), kBlack) << "right bar, row " << y;
  }
}

// Fullscreen on a screen with no window manager (as the virtual screen
// is): the window covers the 1280x1024 screen and shows the whole picture,
// 1280x1000 between bars (4 x 5 window pixels a screen pixel); the toggle
// brings back the window's size before it.
TEST(Fullscreen, ShowsTheWholePictureAndGoesBackToTheWindowsSizeBeforeIt) {
  SKIP_WITHOUT_X_TOOLS();
  constexpr PictureBox kFullscreenBox{0, 12, 1280, 1000};
  auto whole_title = [](const PictureBox& box, int width, int height) {
    return [box, width, height](const Picture& p) {
      return p.width == width && p.height == height &&
             shows_text(p, box, 40, 2, 1, std::string(kTitleRow), kWhite) &&
             shows_text(p, box, 40, 12, 1, "Do you want Instructions?", kWhite);
    };
  };
  for (const char* toggle : {"F11", "alt+Return"}) {
    SCOPED_TRACE(toggle);
    VirtualScreen screen;
    GameUnderTest game(screen, {"--mute"});
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    game.resize(800, 600);
    ASSERT_TRUE(grab_when(game, 10s, [](const Picture& p) { return p.width == 800; }));
    game.press_keys({toggle});
    EXPECT_TRUE(grab_when(game, 10s, whole_title(kFullscreenBox, 1280, 1024)))
        << "not the whole picture in fullscreen";
    game.press_keys({toggle});
    EXPECT_TRUE(grab_when(game, 10s, whole_title({80, 88, 640, 400}, 800, 600)))
        << "not back at the size before";
    ASSERT_TRUE(game.ask_to_close());
    ASSERT_EQ(game.process().wait_for_exit(10s), std::optional<int>(0));
  }
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--fullscreen"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  EXPECT_TRUE(grab_when(game, 10s, whole_title(kFullscreenBox, 1280, 1024)))
      << "--fullscreen does not show the whole picture";
  game.press_keys({"F11"});
  EXPECT_TRUE(grab_when(game, 10s, whole_title(kDefaultBox, 960, 848)))
      << "--fullscreen then F11: not the default window";
}

TEST(WindowKeys, LowerCaseYAsksForTheInstructions) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.type_keys({"y"});
  const std::optional<Picture> page = grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 1, 1, "        VOXA ZEPRA CYCLES GAME", kWhite);
  });
  ASSERT_TRUE(page) << "no instructions page after \"y\"";
  EXPECT_TRUE(shows_text(*page, kDefaultBox, 40, 24, 1, "      PRESS ANY KEY TO CONTINUE", kWhite));
  EXPECT_TRUE(shows_text(*page, kDefaultBox, 40, 2, 1, std::string(40, ' '), kWhite))
      << "nothing of the title screen remains";
}

// ---- The first arena and a round of play ----

struct Obstacle {
  int x1, y1, x2, y2;
  Rgb colour;
};

// The first round's obstacles after program start, always the same.
const Obstacle kFirstArena[] = {
    {52, 44, 82, 72, kCyan},       {94, 154, 130, 186, kMagenta}, {9, 89, 36, 122, kMagenta},
    {175, 87, 202, 124, kMagenta}, {238, 51, 277, 87, kMagenta},
};

bool in_start_corridor(int y) {
  return y >= 99 && y <= 101;
}

// Every pixel of the obstacle inside the playing field has its colour, and
// the field pixels just outside its edges do not.
::testing::AssertionResult shows_obstacle(const Picture& picture, const Obstacle& obstacle) {
  const int bottom = std::min(obstacle.y2, 184);  // below is border and frame
  for (int y = obstacle.y1; y <= bottom; ++y) {
    if (in_start_corridor(y)) continue;
    for (int x = obstacle.x1; x <= obstacle.x2; ++x) {
      if (!(screen_pixel(picture, kDefaultBox, x, y) == obstacle.colour)) {
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is "
                                             << describe(screen_pixel(picture, kDefaultBox, x, y));
      }
    }
    for (const int outside : {obstacle.x1 - 1, obstacle.x2 + 1}) {
      if (screen_pixel(picture, kDefaultBox, outside, y) == obstacle.colour) {
        return ::testing::AssertionFailure() << "(" << outside << ", " << y << ") is coloured too";
      }
    }
  }
  for (int x = obstacle.x1; x <= obstacle.x2; ++x) {
    if (screen_pixel(picture, kDefaultBox, x, obstacle.y1 - 1) == obstacle.colour) {
      return ::testing::AssertionFailure()
             << "(" << x << ", " << obstacle.y1 - 1 << ") is coloured too";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(FirstRound, ArenaShowsItsObstaclesThenPlayEndsInACrash) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--pace", "200"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.type_keys({"N"});
  const std::optional<Picture> arena = grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
  });
  ASSERT_TRUE(arena) << "no start prompt after \"N\"";
  for (const Obstacle& obstacle : kFirstArena) {
    EXPECT_TRUE(shows_obstacle(*arena, obstacle))
        << "obstacle (" << obstacle.x1 << ", " << obstacle.y1 << ")-(" << obstacle.x2 << ", "
        << obstacle.y2 << ")";
  }
  EXPECT_TRUE(shows_text(*arena, kDefaultBox, 40, 1, 1, "P1: 0 ", kWhite));
  EXPECT_TRUE(shows_text(*arena, kDefaultBox, 40, 1, 35, "P2: 0 ", kWhite));
  for (const int x : {1, 100, 200, 318}) {
    EXPECT_EQ(screen_pixel(*arena, kDefaultBox, x, 12), kWhite) << "top border at x " << x;
  }

  // Both cycles run straight at each other; player 1's probe is looked at first.
  game.type_keys({"space"});
  EXPECT_TRUE(grab_when(game, 15s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #1 CRASHED!", kWhite);
  })) << "no crash message";
}

TEST(FirstRound, LowerCaseLettersDoNotSteerButDigitsDo) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_TRUE(reach_first_start_prompt(game));
  // "w" is not "W": player 1 runs on. "8" turns player 2 up into the top border,
  // long before player 1 reaches the obstacle ahead of it.
  game.type_keys({"space", "w", "8"});
  const std::optional<Picture> crash = grab_when(game, 15s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #2 CRASHED!", kWhite);
  });
  ASSERT_TRUE(crash) << "player 2 did not crash into the top";
  int trail_above = 0;
  for (int y = 20; y <= 90; ++y) {
    for (int x = 210; x <= 234; ++x)
      trail_above += screen_pixel(*crash, kDefaultBox, x, y) == kCyan;
  }
  EXPECT_GT(trail_above, 3 * 60) << "no trail going up from player 2's start";
}

// ---- Ways out ----

TEST(Ending, QuitKeyInPlayClosesTheWindowAtOnce) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_TRUE(reach_first_start_prompt(game));
  game.type_keys({"space", "B"});
  // No lingering over the cleared screen "B" leaves: well under the two
  // seconds a farewell stays up.
  EXPECT_EQ(game.process().wait_for_exit(1500ms), std::optional<int>(0));
}

TEST(Ending, FarewellStaysUpToBeReadThenTheProgramEnds) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--pace", "1000"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.type_keys({"N"});
  // Ten rounds: a key for each start prompt until the match is over.
  const std::optional<Picture> final_score = grab_when(game, 60s, [&](const Picture& p) {
    if (shows_text(p, kDefaultBox, 40, 1, 1, "THE FINAL SCORE IS: PLAYER 1 -", kGrey)) return true;
    game.type_keys({"space"});
    return false;
  });
  ASSERT_TRUE(final_score) << "the match did not end";
  game.type_keys({"N"});
  // The farewell blinks: caught in its lit half.
  EXPECT_TRUE(grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 80, 1, 1, "THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!",
                      kBlue);
  })) << "no farewell";
  EXPECT_TRUE(game.process().running()) << "the farewell went before it could be read";
  EXPECT_EQ(game.process().wait_for_exit(15s), std::optional<int>(0));
}

TEST(Ending, ClosingTheWindowEndsTheRunAtOnceWithStatusZero) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  ASSERT_TRUE(game.ask_to_close());
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0))
      << game.process().standard_error();
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheRunAtOnceWithStatusZero) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.process().send_signal(GetParam());
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
  EXPECT_EQ(game.process().ended_by_signal(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT    ? "Interrupt"
                                              : info.param == SIGTERM ? "Terminate"
                                                                      : "HangUp");
                         });

TEST(NoDisplay, SaysHowToRunWithoutOneInOneLine) {
  window_e2e::Process game(
      {ZEPRA_BINARY},
      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}, {"SDL_VIDEODRIVER", ""}});
  EXPECT_EQ(game.wait_for_exit(10s), std::optional<int>(1));
  const std::string message = game.standard_error();
  EXPECT_NE(message.find("--headless"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

TEST(NoDisplay, LeavesNoTraceOrRecordingBehindAndKeepsAnOldOne) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zepra-nodisplay-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path trace = folder / "run.jsonl";
  const std::filesystem::path recording = folder / "old.rec";
  { std::ofstream(recording) << "key D\n"; }
  window_e2e::Process game(
      {ZEPRA_BINARY, "--trace", trace.string(), "--record", recording.string()},
      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}, {"SDL_VIDEODRIVER", ""}});
  EXPECT_EQ(game.wait_for_exit(10s), std::optional<int>(1));
  EXPECT_FALSE(std::filesystem::exists(trace));
  EXPECT_EQ(std::filesystem::file_size(recording), 6u) << "an earlier file is not wiped";
  std::filesystem::remove_all(folder);
}

// ---- Sound ----

struct Burst {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The first loud stretch that is followed by a tenth of a second of quiet.
std::optional<Burst> find_burst(const std::vector<std::int16_t>& samples) {
  const std::size_t quiet_needed = kDiskRateHz / 10;
  std::optional<std::size_t> begin;
  std::size_t last_loud = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < kLoud) {
      if (begin && i - last_loud >= quiet_needed) return Burst{*begin, last_loud + 1};
      continue;
    }
    if (!begin) begin = i;
    last_loud = i;
  }
  return std::nullopt;
}

// Frequency from the median time between zero crossings in [from, to): the
// median is untouched by the few odd intervals where one tone gives way to
// the next.
double crossing_frequency_hz(const std::vector<std::int16_t>& samples, std::size_t from,
                             std::size_t to) {
  std::vector<double> crossings;
  for (std::size_t i = from + 1; i < to; ++i) {
    const double a = samples[i - 1];
    const double b = samples[i];
    if ((a < 0) != (b < 0)) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
  }
  std::vector<double> intervals;
  for (std::size_t i = 1; i < crossings.size(); ++i)
    intervals.push_back(crossings[i] - crossings[i - 1]);
  if (intervals.empty()) return 0.0;
  std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
  return kDiskRateHz / (2.0 * intervals[intervals.size() / 2]);
}

TEST(Sound, CrashChirpRisesFromTheFirstTonesPitch) {
  SKIP_WITHOUT_X_TOOLS();
  const std::string sound_file = temporary_sound_path();
  std::remove(sound_file.c_str());
  VirtualScreen screen;
  GameUnderTest game(screen, {}, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound_file}});
  ASSERT_TRUE(reach_first_start_prompt(game));
  game.type_keys({"space"});
  std::optional<Burst> burst;
  std::vector<std::int16_t> samples;
  window_e2e::poll_until(20s, [&] {
    samples = read_samples(sound_file);
    burst = find_burst(samples);
    return burst.has_value();
  });
  game.process().send_signal(SIGTERM);
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
  std::remove(sound_file.c_str());
  ASSERT_TRUE(burst) << "no chirp in " << samples.size() << " samples";

  const std::size_t length = burst->end - burst->begin;
  const double seconds = static_cast<double>(length) / kDiskRateHz;
  EXPECT_GT(seconds, 0.25) << "151 tones of a few milliseconds each";
  EXPECT_LT(seconds, 0.6);
  const double first_hz = crossing_frequency_hz(samples, burst->begin, burst->begin + length / 10);
  const double last_hz = crossing_frequency_hz(samples, burst->end - length / 10, burst->end);
  // Divisor 662 sounds 1802.4 Hz; the last tone, divisor 611, 1952.8 Hz.
  EXPECT_NEAR(first_hz, 1806.0, 30.0);
  EXPECT_NEAR(last_hz, 1946.0, 30.0);
  EXPECT_GT(last_hz - first_hz, 100.0) << "the chirp must rise";
  const int loudest = std::abs(*std::max_element(
      samples.begin(), samples.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); }));
  EXPECT_LT(loudest, 16384) << "moderate volume";
}

TEST(Sound, TheVolumeSetsTheChirpsLoudness) {
  SKIP_WITHOUT_X_TOOLS();
  struct Case {
    const char* volume;
    int least;  // of the loudest sample
    int most;
  };
  // The wave's peak is 16383 at 100 and 4096 at 25 (8191 at the default 50).
  for (const Case c : {Case{"100", 12000, 16500}, Case{"25", 2500, 4200}}) {
    SCOPED_TRACE(std::string("--volume ") + c.volume);
    const std::string sound_file = temporary_sound_path();
    std::remove(sound_file.c_str());
    VirtualScreen screen;
    GameUnderTest game(screen, {"--volume", c.volume},
                       {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound_file}});
    ASSERT_TRUE(reach_first_start_prompt(game));
    game.type_keys({"space"});
    std::optional<Burst> burst;
    std::vector<std::int16_t> samples;
    window_e2e::poll_until(20s, [&] {
      samples = read_samples(sound_file);
      burst = find_burst(samples);
      return burst.has_value();
    });
    game.process().send_signal(SIGTERM);
    EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
    std::remove(sound_file.c_str());
    ASSERT_TRUE(burst) << "no chirp in " << samples.size() << " samples";
    const int loudest = std::abs(*std::max_element(
        samples.begin(), samples.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GE(loudest, c.least);
    EXPECT_LE(loudest, c.most);
  }
}

TEST(Sound, MuteOpensNoAudioDevice) {
  SKIP_WITHOUT_X_TOOLS();
  const std::string sound_file = temporary_sound_path();
  std::remove(sound_file.c_str());
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"},
                     {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound_file}});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  std::ifstream opened(sound_file);
  EXPECT_FALSE(opened.is_open()) << "the disk driver was opened";
  EXPECT_EQ(game.process().standard_error(), "");
}

TEST(Sound, NoAudioDeviceIsSaidOnceAndThePlayGoesOn) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {}, {{"SDL_AUDIODRIVER", "no-such-driver"}});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  EXPECT_TRUE(grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 2, 1, std::string(kTitleRow), kWhite);
  }));
  const std::string message = game.process().standard_error();
  EXPECT_EQ(message.rfind("zepra: no audio device (", 0), 0u) << message;
  EXPECT_NE(message.find("playing without sound\n"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

}  // namespace
