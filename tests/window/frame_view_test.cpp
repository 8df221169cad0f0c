// Where the picture goes in the window and what of the screen blinks or
// shows: the 4:3 monitor shape, square pixels, whole-number scales, window
// sizes, and the screens that decide whether the last one lingers.
#include "hosts/common/frame_view.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "services/machine.hpp"

namespace {

using hosts::common::PictureBox;
using hosts::common::PixelFootprint;
using hosts::common::ViewShape;
using hosts::common::WindowSize;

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
  EXPECT_EQ(hosts::common::fit_picture(fit.output_width, fit.output_height, fit.shape), fit.box);
}

INSTANTIATE_TEST_SUITE_P(Windows, PictureFit, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PictureFit, TheMonitorShapeMakesPixelsFiveBySix) {
  // A ring of the game is 41 pixels across and 35 down; on the monitor's
  // 4:3 picture it must look round: 41 x 3 wide is about 35 x 3.6 high.
  const PictureBox box = hosts::common::fit_picture(960, 720, kMonitor);
  const double pixel_width = box.width / 320.0;
  const double pixel_height = box.height / 200.0;
  EXPECT_NEAR(pixel_height / pixel_width, 6.0 / 5.0, 1e-9);
}

TEST(PixelFootprints, VerticalIsTheWholeNumberNearestSixFifths) {
  const PixelFootprint expected[] = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {10, 12}};
  for (const PixelFootprint& footprint : expected) {
    EXPECT_EQ(hosts::common::footprint_for_scale(footprint.horizontal, kMonitorWhole), footprint)
        << "scale " << footprint.horizontal;
    EXPECT_EQ(hosts::common::footprint_for_scale(footprint.horizontal, kSquareWhole),
              (PixelFootprint{footprint.horizontal, footprint.horizontal}));
  }
}

// ---- Even rows on every renderer ----

TEST(RendererShape, WholePixelsOnlyWhereNoGpuEvensAFractionalScale) {
  struct Case {
    const char* name;
    ViewShape asked;
    bool software;
    bool filter_chosen;
    ViewShape shown;
  };
  const Case cases[] = {
      {"GpuKeepsSharpButEven", kMonitor, false, false, kMonitor},
      {"SoftwareTakesWholePixels", kMonitor, true, false, kMonitorWhole},
      {"SoftwareSquareTakesWholePixels", kSquare, true, false, kSquareWhole},
      {"SoftwareWithAChosenFilterKeepsIt", kMonitor, true, true, kMonitor},
      {"AskedForWholePixelsAnywhere", kMonitorWhole, false, true, kMonitorWhole},
  };
  for (const Case& c : cases) {
    const ViewShape shown = hosts::common::shape_for_renderer(c.asked, c.software, c.filter_chosen);
    EXPECT_EQ(shown.square_pixels, c.shown.square_pixels) << c.name;
    EXPECT_EQ(shown.integer_scale, c.shown.integer_scale) << c.name;
  }
}

TEST(RendererShape, EverySoftwareRowIsAsTallAsTheNext) {
  // The default window at scale 3, and the window a GPU would have had
  // (960x764, kept in the settings file): on the software path each screen
  // pixel is a whole number of window pixels, letterboxed if need be.
  const ViewShape shown = hosts::common::shape_for_renderer(kMonitor, true, false);
  const WindowSize window = hosts::common::window_size_for_scale(3, shown);
  for (const WindowSize& size : {window, WindowSize{960, 764}, WindowSize{1280, 1024}}) {
    const PictureBox picture =
        hosts::common::lay_out_view(size.width, size.height, shown, {}, true).picture;
    EXPECT_GT(picture.height, 0) << size.width << "x" << size.height;
    EXPECT_EQ(picture.height % 200, 0) << size.width << "x" << size.height;
    EXPECT_EQ(picture.width % 320, 0) << size.width << "x" << size.height;
  }
  EXPECT_EQ(window, (WindowSize{960, 848}));
}

// ---- The window's note below the picture ----

const std::vector<std::string> kOneLine = {"NUMLOCK OFF: THE KEYPAD CANNOT STEER"};
const std::vector<std::string> kPause = {"PAUSED - PRESS A KEY TO GO ON"};

struct LayoutCase {
  const char* name;
  int output_width;
  int output_height;
  ViewShape shape;
  std::vector<std::string> note;
  bool keep_strip;
  hosts::common::ViewLayout layout;
};

void PrintTo(const LayoutCase& value, std::ostream* out) {
  *out << value.name;
}

const LayoutCase kLayoutCases[] = {
    // The default window: the 960x720 picture and its strip of 44 pixels.
    {"NoNoteLeavesTheStripEmpty", 960, 764, kMonitor, {}, true, {{0, 0, 960, 720}, {}, {}}},
    // Glyph pixels of 3 x 3.6, like the picture's.
    {"OneLineInTheStrip",
     960,
     764,
     kMonitor,
     kOneLine,
     true,
     {{0, 0, 960, 720}, {48, 727, 864, 29}, kOneLine}},
    {"ThePauseInTheSameStrip",
     960,
     764,
     kMonitor,
     kPause,
     true,
     {{0, 0, 960, 720}, {132, 727, 696, 29}, kPause}},
    // A window the player made taller: picture and strip centred together.
    {"TallWindowCentresPictureAndStrip",
     960,
     1000,
     kMonitor,
     kOneLine,
     true,
     {{0, 118, 960, 720}, {48, 904, 864, 29}, kOneLine}},
    {"ResizedWindowKeepsAStripAtItsScale",
     800,
     600,
     kMonitor,
     kPause,
     true,
     {{22, 0, 755, 566}, {126, 572, 547, 23}, kPause}},
    // Fullscreen keeps no strip: the note goes into a bar beside the
    // picture, wrapped, as large as fits (the word NUMLOCK needs 7 columns).
    {"FullscreenWithSideBars",
     1920,
     1080,
     kMonitor,
     kOneLine,
     false,
     {{240, 0, 1440, 1080},
      {5, 454, 230, 173},
      {"NUMLOCK", "OFF: THE", "KEYPAD", "CANNOT", "STEER"}}},
    {"FullscreenWithoutBarsHasNoNote",
     1024,
     768,
     kMonitor,
     kOneLine,
     false,
     {{0, 0, 1024, 768}, {}, {}}},
    {"TooLowForANote", 320, 20, kMonitor, kOneLine, true, {{148, 0, 24, 18}, {}, {}}},
};

class NoteLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(NoteLayout, PutsTheNoteBelowThePictureNeverOnItAndNeverMovesIt) {
  const LayoutCase& c = GetParam();
  const hosts::common::ViewLayout layout =
      hosts::common::lay_out_view(c.output_width, c.output_height, c.shape, c.note, c.keep_strip);
  EXPECT_EQ(layout.picture, c.layout.picture);
  EXPECT_EQ(layout.note, c.layout.note);
  EXPECT_EQ(layout.note_lines, c.layout.note_lines);
  const hosts::common::PictureBox without_note =
      hosts::common::lay_out_view(c.output_width, c.output_height, c.shape, {}, c.keep_strip)
          .picture;
  EXPECT_EQ(layout.picture, without_note) << "a note moves or shrinks the picture";
  const hosts::common::PictureBox& p = layout.picture;
  const hosts::common::PictureBox& n = layout.note;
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

TEST(NoteStrip, IsOneLineOfNoteAtThePicturesScale) {
  // 12 glyph pixels: 8 for the line, 2 above and below it.
  EXPECT_EQ(hosts::common::note_strip_height(720), 44);  // of 3.6
  EXPECT_EQ(hosts::common::note_strip_height(400), 24);  // of 2
  EXPECT_EQ(hosts::common::note_strip_height(480), 29);  // of 2.4, rounded up
  EXPECT_EQ(hosts::common::note_strip_height(0), 0);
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
    EXPECT_EQ(hosts::common::sharp_prescale(c.picture, c.frame_width, 200), c.prescale)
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
      // The picture, and below it the strip of one note line at its scale.
      {3, kMonitor, {960, 764}}, {1, kMonitor, {320, 255}},      {4, kMonitor, {1280, 1018}},
      {2, kSquare, {640, 424}},  {3, kMonitorWhole, {960, 848}}, {2, kSquareWhole, {640, 424}},
      {0, kMonitor, {320, 255}}, {99, kMonitor, {5120, 4071}},
  };
  for (const SizeCase& size : cases) {
    EXPECT_EQ(hosts::common::window_size_for_scale(size.scale, size.shape), size.size)
        << "scale " << size.scale;
  }
}

TEST(WindowSizes, DefaultScaleShrinksToFitTheDesktop) {
  EXPECT_EQ(hosts::common::scale_fitting_desktop(3, 1920, 1016, kMonitor), 3);
  EXPECT_EQ(hosts::common::scale_fitting_desktop(3, 1366, 704, kMonitor), 2);
  EXPECT_EQ(hosts::common::scale_fitting_desktop(3, 1366, 704, kSquare), 3);
  EXPECT_EQ(hosts::common::scale_fitting_desktop(3, 1920, 1016, kMonitorWhole), 3);
  EXPECT_EQ(hosts::common::scale_fitting_desktop(3, 1920, 760, kMonitorWhole), 2);
  EXPECT_EQ(hosts::common::scale_fitting_desktop(3, 300, 200, kMonitor), 1);
  EXPECT_EQ(hosts::common::scale_fitting_desktop(3, 0, 0, kMonitor), 3);
}

// ---- What the screen shows ----

TEST(ScreenContent, BlinkMattersOnlyForVisibleBlinkingGlyphs) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_text_screen();
  machine.print_text("steady", false);
  EXPECT_FALSE(hosts::common::shows_blinking_text(machine.display()));
  machine.set_text_colour(17);
  machine.print_text("   ", false);
  EXPECT_FALSE(hosts::common::shows_blinking_text(machine.display()))
      << "blinking blanks look steady";
  machine.print_text("WINNER", false);
  EXPECT_TRUE(hosts::common::shows_blinking_text(machine.display()));
}

TEST(ScreenContent, GraphicsScreenNeverBlinksAndHasNoCursorMark) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_graphics_screen();
  machine.print_text("TEXT", false);
  EXPECT_FALSE(hosts::common::shows_blinking_text(machine.display()));
  EXPECT_FALSE(hosts::common::shows_cursor_mark(machine.display()));
}

TEST(ScreenContent, CursorMarkShowsOnlyOnceTheProgramHasEnded) {
  services::NullHost host;
  services::Machine machine(host);
  EXPECT_FALSE(hosts::common::shows_cursor_mark(machine.display())) << "hidden from start-up";
  EXPECT_THROW(machine.end_program(), services::ProgramEnd);
  EXPECT_TRUE(hosts::common::shows_cursor_mark(machine.display()));
}

TEST(ScreenContent, QuittingFromPlayLeavesNothingToLingerOver) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_graphics_screen();
  machine.clear_screen();
  machine.fill_box(10, 10, 60, 60, 2);
  machine.print_text("P1: 3", false);
  EXPECT_TRUE(hosts::common::shows_anything(machine.display()));
  // "B": end_program straight from the graphics screen.
  EXPECT_THROW(machine.end_program(), services::ProgramEnd);
  EXPECT_FALSE(hosts::common::shows_anything(machine.display()));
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
  EXPECT_TRUE(hosts::common::shows_anything(machine.display()));
}

TEST(ScreenContent, ASinglePixelOrCharacterCounts) {
  services::NullHost host;
  services::Machine graphics(host);
  graphics.set_graphics_screen();
  EXPECT_FALSE(hosts::common::shows_anything(graphics.display()));
  graphics.set_pixel(319, 199, 1);
  EXPECT_TRUE(hosts::common::shows_anything(graphics.display()));

  services::Machine text(host);
  EXPECT_FALSE(hosts::common::shows_anything(text.display()));
  text.move_cursor(25, 80);
  text.print_text(".", false);
  EXPECT_TRUE(hosts::common::shows_anything(text.display()));
}

}  // namespace
