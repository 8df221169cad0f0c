// What the end-to-end tests look for in what a player sees and hears: the
// game's colours, text drawn in the game's font at a place in the picture,
// grabs taken until something shows, the samples SDL's disk audio driver
// wrote, and the skip when the X tools are not installed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_harness.hpp"

namespace window_e2e {

inline constexpr Rgb kBlack{0x00, 0x00, 0x00};
inline constexpr Rgb kCyan{0x55, 0xFF, 0xFF};
inline constexpr Rgb kMagenta{0xFF, 0x55, 0xFF};
inline constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
inline constexpr Rgb kGrey{0xAA, 0xAA, 0xAA};
inline constexpr Rgb kBlue{0x00, 0x00, 0xAA};
inline constexpr Rgb kYellow{0xFF, 0xFF, 0x55};

// The default window's picture on SDL's software path (as on the virtual
// screen): whole-number pixels, 3 window pixels across and 4 down each.
inline constexpr PictureBox kDefaultBox{0, 0, 960, 800};

// The title screen's second row, where the game's name stands.
inline constexpr std::string_view kTitleRow = "           VOXA ZEPRA CYCLES";

std::string describe(Rgb colour);

// Which of Xvfb, xdotool and import are missing ("" when none).
std::string missing_x_tools();
// Whether this is a CI run (CI=true), where every test must really run.
bool running_in_ci();

// Without the X tools a test skips, saying so; in CI it fails instead, so a
// missing package cannot turn the window tests into silent passes.
#define SKIP_WITHOUT_X_TOOLS()                                                             \
  do {                                                                                     \
    const std::string missing = window_e2e::missing_x_tools();                             \
    if (!missing.empty()) {                                                                \
      if (window_e2e::running_in_ci()) {                                                   \
        GTEST_FAIL() << "CI=true, yet missing: " << missing                                \
                     << " (Debian packages xvfb, xdotool, imagemagick)";                   \
      }                                                                                    \
      GTEST_SKIP() << "needs " << missing                                                  \
                   << " (Debian packages xvfb, xdotool, imagemagick) to play in a window"; \
    }                                                                                      \
  } while (false)

// Whether text row `row` from `column` shows `text` on a screen of `columns`
// columns: every glyph pixel in `ink`, every other pixel of its cell in `paper`.
::testing::AssertionResult shows_text(const Picture& picture, const PictureBox& box, int columns,
                                      int row, int column, std::string_view text, Rgb ink,
                                      Rgb paper = kBlack);

// The window's note in `box`: `lines` of the game's glyphs, each centred
// under the longest, in yellow on black, at whatever scale the box gives them.
::testing::AssertionResult shows_note(const Picture& picture, const PictureBox& box,
                                      const std::vector<std::string>& lines);

// The window pixel at the centre of graphics screen pixel (x, y).
Rgb screen_pixel(const Picture& picture, const PictureBox& box, int x, int y);

// Grabs until `check` holds on a grab (the picture changes with the game's
// pace), and keeps the grab it held on; nullopt if it never did in `limit`.
std::optional<Picture> grab_when(GameUnderTest& game, std::chrono::milliseconds limit,
                                 const std::function<bool(const Picture&)>& check);

// SDL's disk audio driver: signed 16-bit mono samples at the rate the game asks.
inline constexpr int kDiskRateHz = 48000;
// A sample this loud or louder is sound, not silence.
inline constexpr int kLoud = 1000;
std::vector<std::int16_t> read_samples(const std::string& path);
// A file name for the disk driver's samples, one per test.
std::string temporary_sound_path();

// The whole of a file ("" if it cannot be read).
std::string read_file(const std::string& path);

}  // namespace window_e2e
