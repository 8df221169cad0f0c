// Where the picture goes in the window and what of the screen blinks or
// shows: the 4:3 monitor shape, square pixels, whole-number scales, window
// sizes, and the screens that decide whether the last one lingers.
#include "hosts/sdl/frame_view.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "services/machine.hpp"

namespace {

using hosts::sdl::PictureBox;
using hosts::sdl::PixelFootprint;
using hosts::sdl::ViewShape;
using hosts::sdl::WindowSize;

constexpr ViewShape kMonitor{false, false};
constexpr ViewShape kSquare{true, false};
constexpr ViewShape kMonitorWhole{false, true};
constexpr ViewShape kSquareWhole{true, true};

struct FitCase {
  const char* name;
  int output_width;
  int output_height;
  ViewShape shape;
  PictureBox box;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FitCase& value, std::ostream* out) {
  *out << value.name;
}

const FitCase kFitCases[] = {
    {"DefaultWindowIsFilled", 960, 720, kMonitor, {0, 0, 960, 720}},
    {"WideWindowGetsSideBars", 1280, 720, kMonitor, {160, 0, 960, 720}},
    {"TallWindowGetsBarsAboveAndBelow", 960, 1000, kMonitor, {0, 140, 960, 720}},
    {"FullHdFullscreen", 1920, 1080, kMonitor, {240, 0, 1440, 1080}},
    {"OddSizeRoundsToNearest", 1001, 1001, kMonitor, {0, 125, 1001, 751}},
    {"SquarePixelsAre16By10", 960, 720, kSquare, {0, 60, 960, 600}},
    {"WholeFootprintThatFits", 960, 800, kMonitorWhole, {0, 0, 960, 800}},
    // 3x4 would need 800 rows; 2x2 is the largest footprint that fits.
    {"WholeFootprintSteppedDown", 960, 720, kMonitorWhole, {160, 160, 640, 400}},
    {"WholeSquareFootprint", 1000, 700, kSquareWhole, {20, 50, 960, 600}},
    // Too small for even 1x1: the plain fitted shape instead of nothing.
    {"TooSmallForWholePixels", 200, 100, kMonitorWhole, {33, 0, 133, 100}},
    {"EmptyOutput", 0, 0, kMonitor, {0, 0, 0, 0}},
};

class PictureFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PictureFit, IsAsLargeAsTheShapeAllowsAndCentred) {
  const FitCase& fit = GetParam();
  EXPECT_EQ(hosts::sdl::fit_picture(fit.output_width, fit.output_height, fit.shape), fit.box);
}

INSTANTIATE_TEST_SUITE_P(Windows, PictureFit, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PictureFit, TheMonitorShapeMakesPixelsFiveBySix) {
  // A ring of the game is 41 pixels across and 35 down; on the monitor's
  // 4:3 picture it must look round: 41 x 3 wide is about 35 x 3.6 high.
  const PictureBox box = hosts::sdl::fit_picture(960, 720, kMonitor);
  const double pixel_width = box.width / 320.0;
  const double pixel_height = box.height / 200.0;
  EXPECT_NEAR(pixel_height / pixel_width, 6.0 / 5.0, 1e-9);
}

TEST(PixelFootprints, VerticalIsTheWholeNumberNearestSixFifths) {
  const PixelFootprint expected[] = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {10, 12}};
  for (const PixelFootprint& footprint : expected) {
    EXPECT_EQ(hosts::sdl::footprint_for_scale(footprint.horizontal, kMonitorWhole), footprint)
        << "scale " << footprint.horizontal;
    EXPECT_EQ(hosts::sdl::footprint_for_scale(footprint.horizontal, kSquareWhole),
              (PixelFootprint{footprint.horizontal, footprint.horizontal}));
  }
}

// ---- The window's note beside the picture ----

const std::vector<std::string> kOneLine = {"NUMLOCK OFF: THE KEYPAD CANNOT STEER"};
const std::vector<std::string> kTwoLines = {"CAPSLOCK OFF: PLAYER 1 CANNOT STEER",
                                            "AND R, B, Y, N DO NOTHING"};

struct LayoutCase {
  const char* name;
  int output_width;
  int output_height;
  ViewShape shape;
  std::vector<std::string> note;
  int reserved_height;
  hosts::sdl::ViewLayout layout;
};

void PrintTo(const LayoutCase& value, std::ostream* out) {
  *out << value.name;
}

const LayoutCase kLayoutCases[] = {
    {"NoNoteLeavesThePictureAlone", 960, 720, kMonitor, {}, 0, {{0, 0, 960, 720}, {}, {}}},
    // The default window has no bars: until it grows, there is no room.
    {"NoRoomNoNote", 960, 720, kMonitor, kOneLine, 0, {{0, 0, 960, 720}, {}, {}}},
    // Grown by 44 pixels: glyph pixels of 3 x 3.6, like the picture's.
    {"TheStripTheWindowAdded",
     960,
     764,
     kMonitor,
     kOneLine,
     44,
     {{0, 0, 960, 720}, {48, 727, 864, 29}, kOneLine}},
    {"TwoLinesInTheirStrip",
     960,
     792,
     kMonitor,
     kTwoLines,
     72,
     {{0, 0, 960, 720}, {60, 727, 840, 58}, kTwoLines}},
    // The bar below the picture is tall enough: nothing moves.
    {"TallWindowUsesTheBarBelow",
     960,
     1000,
     kMonitor,
     kOneLine,
     0,
     {{0, 140, 960, 720}, {48, 915, 864, 29}, kOneLine}},
    // Fullscreen on a wide screen: wrapped into the bar beside the picture,
    // as large as fits (the word NUMLOCK needs 7 columns).
    {"FullscreenWithSideBars",
     1920,
     1080,
     kMonitor,
     kOneLine,
     0,
     {{240, 0, 1440, 1080},
      {5, 454, 230, 173},
      {"NUMLOCK", "OFF: THE", "KEYPAD", "CANNOT", "STEER"}}},
    {"TooLowForANote", 320, 20, kMonitor, kOneLine, 0, {{146, 0, 27, 20}, {}, {}}},
};

class NoteLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(NoteLayout, PutsTheNoteBesideThePictureNeverOnItNorShrinksIt) {
  const LayoutCase& c = GetParam();
  const hosts::sdl::ViewLayout layout =
      hosts::sdl::lay_out_view(c.output_width, c.output_height, c.shape, c.note, c.reserved_height);
  EXPECT_EQ(layout.picture, c.layout.picture);
  EXPECT_EQ(layout.note, c.layout.note);
  EXPECT_EQ(layout.note_lines, c.layout.note_lines);
  const hosts::sdl::PictureBox without_note =
      hosts::sdl::fit_picture(c.output_width, c.output_height - c.reserved_height, c.shape);
  EXPECT_EQ(layout.picture, without_note) << "the note never shrinks the picture";
  const hosts::sdl::PictureBox& p = layout.picture;
  const hosts::sdl::PictureBox& n = layout.note;
  if (n.width > 0) {
    const bool apart = n.y >= p.y + p.height || n.y + n.height <= p.y || n.x >= p.x + p.width ||
                       n.x + n.width <= p.x;
    EXPECT_TRUE(apart) << "the note covers the picture";
    EXPECT_LE(n.x + n.width, c.output_width);
    EXPECT_LE(n.y + n.height, c.output_height);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, NoteLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(NoteStrip, IsWhatTheBarBelowLacksForTheNoteAtThePicturesScale) {
  struct Case {
    int width;
    int height;
    ViewShape shape;
    std::vector<std::string> note;
    int strip;
  };
  const Case cases[] = {
      {960, 720, kMonitor, kOneLine, 44},   // 12 glyph pixels of 3.6
      {960, 720, kMonitor, kTwoLines, 72},  // 20 of 3.6
      {960, 720, kMonitor, {}, 0},
      {960, 740, kMonitor, kOneLine, 34},  // the bar below has 10 already
      {960, 1000, kMonitor, kOneLine, 0},  // and here it has room
      {640, 400, kSquare, kOneLine, 24},   // 12 glyph pixels of 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hosts::sdl::note_strip_needed(c.width, c.height, c.shape, c.note), c.strip)
        << c.width << "x" << c.height << ", " << c.note.size() << " lines";
    // Grown by that much, the note fits below the same picture.
    if (c.strip > 0) {
      const hosts::sdl::ViewLayout grown =
          hosts::sdl::lay_out_view(c.width, c.height + c.strip, c.shape, c.note, c.strip);
      EXPECT_EQ(grown.note_lines, c.note);
      EXPECT_GE(grown.note.y, grown.picture.y + grown.picture.height);
    }
  }
}

TEST(SharpPrescale, IsTheSmallestWholeEnlargementAtLeastAsLargeAsThePicture) {
  struct Case {
    PictureBox picture;
    int frame_width;
    PixelFootprint prescale;
  };
  const Case cases[] = {
      {{0, 0, 960, 720}, 320, {3, 4}},    // rows of 3.6 pixels: 4, then shrunk smoothly
      {{0, 0, 960, 720}, 640, {2, 4}},    // 80 columns: 1.5 pixels across
      {{0, 0, 960, 600}, 320, {3, 3}},    // exactly 3: no smoothing at all
      {{0, 0, 1440, 1080}, 320, {5, 6}},  // 4.5 x 5.4
      {{0, 0, 100, 80}, 320, {1, 1}},     // smaller than the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hosts::sdl::sharp_prescale(c.picture, c.frame_width, 200), c.prescale)
        << c.picture.width << "x" << c.picture.height << " from " << c.frame_width;
  }
}

struct SizeCase {
  int scale;
  ViewShape shape;
  WindowSize size;
};

TEST(WindowSizes, FollowTheScaleAndShape) {
  const SizeCase cases[] = {
      {3, kMonitor, {960, 720}}, {1, kMonitor, {320, 240}},      {4, kMonitor, {1280, 960}},
      {2, kSquare, {640, 400}},  {3, kMonitorWhole, {960, 800}}, {2, kSquareWhole, {640, 400}},
      {0, kMonitor, {320, 240}}, {99, kMonitor, {5120, 3840}},
  };
  for (const SizeCase& size : cases) {
    EXPECT_EQ(hosts::sdl::window_size_for_scale(size.scale, size.shape), size.size)
        << "scale " << size.scale;
  }
}

TEST(WindowSizes, DefaultScaleShrinksToFitTheDesktop) {
  EXPECT_EQ(hosts::sdl::scale_fitting_desktop(3, 1920, 1016, kMonitor), 3);
  EXPECT_EQ(hosts::sdl::scale_fitting_desktop(3, 1366, 704, kMonitor), 2);
  EXPECT_EQ(hosts::sdl::scale_fitting_desktop(3, 1366, 704, kSquare), 3);
  EXPECT_EQ(hosts::sdl::scale_fitting_desktop(3, 1920, 1016, kMonitorWhole), 3);
  EXPECT_EQ(hosts::sdl::scale_fitting_desktop(3, 1920, 760, kMonitorWhole), 2);
  EXPECT_EQ(hosts::sdl::scale_fitting_desktop(3, 300, 200, kMonitor), 1);
  EXPECT_EQ(hosts::sdl::scale_fitting_desktop(3, 0, 0, kMonitor), 3);
}

// ---- What the screen shows ----

TEST(ScreenContent, BlinkMattersOnlyForVisibleBlinkingGlyphs) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_text_screen();
  machine.print_text("steady", false);
  EXPECT_FALSE(hosts::sdl::shows_blinking_text(machine.display()));
  machine.set_text_colour(17);
  machine.print_text("   ", false);
  EXPECT_FALSE(hosts::sdl::shows_blinking_text(machine.display())) << "blinking blanks look steady";
  machine.print_text("WINNER", false);
  EXPECT_TRUE(hosts::sdl::shows_blinking_text(machine.display()));
}

TEST(ScreenContent, GraphicsScreenNeverBlinksAndHasNoCursorMark) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_graphics_screen();
  machine.print_text("TEXT", false);
  EXPECT_FALSE(hosts::sdl::shows_blinking_text(machine.display()));
  EXPECT_FALSE(hosts::sdl::shows_cursor_mark(machine.display()));
}

TEST(ScreenContent, CursorMarkShowsOnlyOnceTheProgramHasEnded) {
  services::NullHost host;
  services::Machine machine(host);
  EXPECT_FALSE(hosts::sdl::shows_cursor_mark(machine.display())) << "hidden from start-up";
  EXPECT_THROW(machine.end_program(), services::ProgramEnd);
  EXPECT_TRUE(hosts::sdl::shows_cursor_mark(machine.display()));
}

TEST(ScreenContent, QuittingFromPlayLeavesNothingToLingerOver) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_graphics_screen();
  machine.clear_screen();
  machine.fill_box(10, 10, 60, 60, 2);
  machine.print_text("P1: 3", false);
  EXPECT_TRUE(hosts::sdl::shows_anything(machine.display()));
  // "B": end_program straight from the graphics screen.
  EXPECT_THROW(machine.end_program(), services::ProgramEnd);
  EXPECT_FALSE(hosts::sdl::shows_anything(machine.display()));
}

TEST(ScreenContent, TheFarewellStaysToBeRead) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_text_screen();
  machine.set_text_colour(17);
  machine.set_text_width(80);
  machine.show_key_line();
  machine.clear_screen();
  machine.print_text("THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!", true);
  EXPECT_THROW(machine.end_program(), services::ProgramEnd);
  EXPECT_TRUE(hosts::sdl::shows_anything(machine.display()));
}

TEST(ScreenContent, ASinglePixelOrCharacterCounts) {
  services::NullHost host;
  services::Machine graphics(host);
  graphics.set_graphics_screen();
  EXPECT_FALSE(hosts::sdl::shows_anything(graphics.display()));
  graphics.set_pixel(319, 199, 1);
  EXPECT_TRUE(hosts::sdl::shows_anything(graphics.display()));

  services::Machine text(host);
  EXPECT_FALSE(hosts::sdl::shows_anything(text.display()));
  text.move_cursor(25, 80);
  text.print_text(".", false);
  EXPECT_TRUE(hosts::sdl::shows_anything(text.display()));
}

}  // namespace
