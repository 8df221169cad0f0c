// Picture, sound and file checks for the end-to-end tests.
#include "e2e_checks.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "services/font8x8.hpp"

namespace window_e2e {

// Compares what a test sees or hears with what the game should show. Text checks take the glyphs
// from the game's own font and look at one window pixel at the centre of each glyph pixel, so they
// work at different picture scales. A failed check names the first wrong pixel, with its colours
// as hex digits. Tests mostly hand these checks to grab_when, which repeats grab and check until
// one grab passes.
std::string describe(Rgb colour) {
  char text[8];
  // Six digits and the terminator fit in the 8 bytes: kCyan becomes "55FFFF".
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

// Only the exact value "true" counts; CI=1 or an unset variable means a local run, where missing
// tools skip a test.
bool running_in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// Names are joined with ", ", so with only xdotool present the answer is "Xvfb, import".
std::string missing_x_tools() {
  std::string which;
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (find_program(tool).empty()) which += std::string(which.empty() ? "" : ", ") + tool;
  }
  return which;
}

::testing::AssertionResult shows_text(const Picture& picture, const PictureBox& box, int columns,
                                      int row, int column, std::string_view text, Rgb ink,
                                      Rgb paper) {
  // The width follows from the columns, 320 for 40 columns, while frame_pixel takes the height as
  // 200 lines.
  const int frame_width = columns * 8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(text[i]));
    // Rows and columns count from 1: row 25, column 1 starts at frame pixel (0, 192).
    const int left = (column - 1 + static_cast<int>(i)) * 8;
    const int top = (row - 1) * 8;
    for (int line = 0; line < 8; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        // The top bit of a glyph byte is its leftmost pixel.
        const bool lit = (glyph[static_cast<std::size_t>(line)] & (0x80 >> bit)) != 0;
        const Rgb seen = frame_pixel(picture, box, frame_width, left + bit, top + line);
        if (!(seen == (lit ? ink : paper))) {
          return ::testing::AssertionFailure()
                 << "row " << row << ": '" << text[i] << "' at column " << column + i << " has "
                 << describe(seen) << " at glyph pixel (" << bit << ", " << line << "), not "
                 << describe(lit ? ink : paper);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

Rgb screen_pixel(const Picture& picture, const PictureBox& box, int x, int y) {
  return frame_pixel(picture, box, 320, x, y);
}

// The grab returned is the very one the check accepted, so later assertions look at the same
// moment. A failed grab counts as not yet, and after the limit the last grab is dropped.
std::optional<Picture> grab_when(GameUnderTest& game, std::chrono::milliseconds limit,
                                 const std::function<bool(const Picture&)>& check) {
  std::optional<Picture> seen;
  const bool held = poll_until(limit, [&] {
    seen = game.grab();
    return seen && check(*seen);
  });
  return held ? seen : std::nullopt;
}

// Bytes pair up low byte first: 0x18, 0xFC gives 0xFC18, which is -1000. An odd byte at the end is
// dropped, and a file that cannot be opened gives no samples.
std::vector<std::int16_t> read_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::int16_t> samples;
  unsigned char pair[2];
  while (in.read(reinterpret_cast<char*>(pair), 2)) {
    samples.push_back(static_cast<std::int16_t>(pair[0] | (pair[1] << 8)));
  }
  return samples;
}

// Only makes up the name and creates nothing. It must be called inside a running test, whose name
// it uses; the process id keeps parallel runs apart.
std::string temporary_sound_path() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/zepra-e2e-sound-" +
         std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

::testing::AssertionResult shows_note(const Picture& picture, const PictureBox& box,
                                      const std::vector<std::string>& lines) {
  std::size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  // Window pixels for each glyph pixel: 29 characters in a box 696 wide give 3, and one line in a
  // height of 32 gives 4.
  const double gx = static_cast<double>(box.width) / (8.0 * static_cast<double>(columns));
  const double gy = static_cast<double>(box.height) / (8.0 * static_cast<double>(lines.size()));
  if (box.x + box.width > picture.width || box.y + box.height > picture.height) {
    return ::testing::AssertionFailure() << "the window is " << picture.width << "x"
                                         << picture.height << ", too small for the note";
  }
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const std::string& text = lines[row];
    // An odd difference in length rounds down, so the line sits half a cell to the left.
    const std::size_t indent = (columns - text.size()) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(text[i]));
      for (int line = 0; line < 8; ++line) {
        for (int bit = 0; bit < 8; ++bit) {
          const bool lit = (glyph[static_cast<std::size_t>(line)] & (0x80 >> bit)) != 0;
          const int x =
              box.x + static_cast<int>((static_cast<double>((indent + i) * 8) + bit + 0.5) * gx);
          const int y = box.y + static_cast<int>((static_cast<double>(row * 8) + line + 0.5) * gy);
          if (!(picture.at(x, y) == (lit ? kYellow : kBlack))) {
            return ::testing::AssertionFailure()
                   << "note '" << text[i] << "' has " << describe(picture.at(x, y)) << " at (" << x
                   << ", " << y << ")";
          }
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace window_e2e
