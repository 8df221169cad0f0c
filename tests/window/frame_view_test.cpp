// Where the picture goes in the window and what of the screen blinks or
// shows: the 4:3 monitor shape, square pixels, whole-number scales, window
// sizes, and the screens that decide whether the last one lingers.
#include "hosts/sdl/frame_view.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

// ---- The window's note below the picture ----

struct LayoutCase {
  const char* name;
  int output_width;
  int output_height;
  ViewShape shape;
  int note_columns;
  hosts::sdl::ViewLayout layout;
};

void PrintTo(const LayoutCase& value, std::ostream* out) {
  *out << value.name;
}

const LayoutCase kLayoutCases[] = {
    {"NoNoteLeavesThePictureAlone", 960, 720, kMonitor, 0, {{0, 0, 960, 720}, {}, 0}},
    // The picture shrinks to leave a 36-pixel strip, glyph pixels 3x3.
    {"DefaultWindowMakesRoom", 960, 720, kMonitor, 37, {{24, 0, 912, 684}, {36, 690, 888, 24}, 3}},
    // 45 glyphs of 24 pixels would not fit across: 16-pixel glyphs instead.
    {"LongNoteTakesSmallerGlyphs",
     960,
     720,
     kMonitor,
     45,
     {{16, 0, 928, 696}, {120, 700, 720, 16}, 2}},
    // The bar below the picture is tall enough: the picture stays as it is.
    {"TallWindowUsesTheBarBelow",
     960,
     1000,
     kMonitor,
     37,
     {{0, 140, 960, 720}, {36, 970, 888, 24}, 3}},
    {"FullscreenWithSideBars",
     1920,
     1080,
     kMonitor,
     37,
     {{264, 0, 1392, 1044}, {516, 1050, 888, 24}, 3}},
    {"SmallestScale", 320, 240, kMonitor, 37, {{8, 0, 304, 228}, {12, 230, 296, 8}, 1}},
    // 3x4 window pixels a screen pixel no longer fit above the strip: 2x2 do.
    {"WholePixelsStepDown",
     960,
     800,
     kMonitorWhole,
     37,
     {{160, 182, 640, 400}, {36, 770, 888, 24}, 3}},
    {"TooLowForANote", 320, 20, kMonitor, 37, {{146, 0, 27, 20}, {}, 0}},
};

class NoteLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(NoteLayout, PutsTheNoteBelowThePictureNeverOnIt) {
  const LayoutCase& c = GetParam();
  const hosts::sdl::ViewLayout layout =
      hosts::sdl::lay_out_view(c.output_width, c.output_height, c.shape, c.note_columns);
  EXPECT_EQ(layout.picture, c.layout.picture);
  EXPECT_EQ(layout.note, c.layout.note);
  EXPECT_EQ(layout.note_scale, c.layout.note_scale);
  if (layout.note.width > 0) {
    EXPECT_GE(layout.note.y, layout.picture.y + layout.picture.height) << "the note covers it";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, NoteLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           return std::string(info.param.name);
                         });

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
