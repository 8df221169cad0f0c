// Pixels, lines, boxes, circles and block images on the graphics screen,
// as small pictures: how each operation treats ends and corners off the
// screen, the exact pixels of its algorithm, and what it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "display_fixtures.hpp"
#include "services/service_error.hpp"

namespace display_test {
namespace {

using services::BlockImage;
using services::Display;

// -1 is not a colour, so a caller can tell "off the screen" from a pixel of colour 0. The two
// painted corners are the extreme valid coordinates; 320 and 200 are the first ones past them.
TEST(ReadPixel, OffTheScreenIsMinusOne) {
  Display display = graphics_display();
  display.set_pixel(0, 0, 2);
  display.set_pixel(319, 199, 3);
  struct Case {
    int x;
    int y;
    int colour;
  };
  const Case cases[] = {
      {-1, 50, -1}, {320, 0, -1}, {0, 200, -1}, {0, -1, -1}, {0, 0, 2}, {319, 199, 3}, {1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display.read_pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
  }
}

// These coordinates lie off the screen but within signed 16 bits, so the call is accepted and
// draws nothing; beyond 16 bits it is refused, as the illegal-call table checks.
TEST(SetPixel, OffTheScreenChangesNoPixel) {
  const struct {
    int x;
    int y;
  } points[] = {{-1, 0}, {320, 5}, {5, 200}, {0, -1}, {-32768, 32767}};
  for (const auto& point : points) {
    Display display = graphics_display();
    display.set_pixel(point.x, point.y, 3);
    // 320 * 200 = 64,000 pixels must still be 0. A point that wrapped, say (320, 5) landing on (0,
    // 6), would lower the count by one.
    EXPECT_EQ(count_pixels(display, 0), 64'000) << point.x << "," << point.y;
  }
}

// Two checks together cover the whole picture: the art fixes the pixels inside a small region, and
// the count over the full screen shows that no further pixel was drawn elsewhere.
TEST(DrawLine, ExactPixels) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    int region_x, region_y, region_width, region_height;
    std::string expected;
  };
  // The first case by hand: D = 3 and d = 1, so y = floor((1 + k) / 3) gives 0, 0, 1, 1 for k =
  // 0..3, hence "33" above "..33". In the slope case (-4,0) becomes (0,0) and the line runs
  // diagonally to (4,4); a clipped line would have entered the screen at about y = 2 instead.
  const Case cases[] = {
      {"shallow: (0,0) to (3,1)", 0, 0, 3, 1, 0, 0, 5, 3, art({"33...", "..33.", "....."})},
      {"the same line drawn backwards", 3, 1, 0, 0, 0, 0, 5, 3, art({"33...", "..33.", "....."})},
      {"a point to itself", 2, 2, 2, 2, 0, 0, 5, 5,
       art({".....", ".....", "..3..", ".....", "....."})},
      {"steep: y is the major axis", 0, 0, 1, 3, 0, 0, 3, 5,
       art({"3..", "3..", ".3.", ".3.", "..."})},
      {"diagonal: y is major when the distances tie", 0, 0, 3, 3, 0, 0, 5, 4,
       art({"3....", ".3...", "..3..", "...3."})},
      {"upwards to the right", 0, 4, 5, 2, 0, 0, 7, 6,
       art({".......", ".......", "....33.", "..33...", "33.....", "......."})},
      {"left end off the screen is moved onto it", -10, 5, 10, 5, 0, 4, 13, 3,
       art({".............", "33333333333..", "............."})},
      {"top end off the screen is moved onto it", 5, -3, 5, 2, 3, 0, 5, 4,
       art({"..3..", "..3..", "..3..", "....."})},
      {"moving an end changes the slope: not clipped", -4, 0, 4, 4, 0, 0, 6, 6,
       art({"3.....", ".3....", "..3...", "...3..", "....3.", "......"})},
      {"right end beyond 319", 316, 1, 400, 1, 314, 0, 6, 3, art({"......", "..3333", "......"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new display for each case, because the count below would otherwise include the lines of
    // earlier cases.
    Display display = graphics_display();
    display.draw_line(c.x1, c.y1, c.x2, c.y2, 3);
    EXPECT_EQ(picture_art(display, c.region_x, c.region_y, c.region_width, c.region_height),
              c.expected);
    // Nothing outside the region: every 3 of the picture is in the art.
    int threes_in_art = 0;
    for (char pixel : c.expected) threes_in_art += pixel == '3';
    EXPECT_EQ(count_pixels(display, 3), threes_in_art);
  }
}

TEST(DrawLine, LongLineEndsExactlyOnItsSecondPoint) {
  // Every pixel k of a line lies floor((floor(D/2) + k*d) / D) along the
  // minor axis; for these ends the last one must be the second point and
  // the line must have exactly D + 1 pixels.
  struct Case {
    int x1, y1, x2, y2;
  };
  // Shallow, shallow leftwards, shallow upwards and purely vertical. For the first, D = 319 and d
  // = 199: at k = 319 the sum is 159 + 319 * 199, and dividing by 319 gives 199, the y of the
  // second point.
  const Case cases[] = {{0, 0, 319, 199}, {319, 0, 0, 199}, {10, 190, 300, 12}, {1, 12, 1, 185}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    Display display = graphics_display();
    display.draw_line(c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(display.pixel(c.x1, c.y1), 1);
    EXPECT_EQ(display.pixel(c.x2, c.y2), 1);
    // A line has one pixel per step along its longer axis, both ends included: (10,190) to
    // (300,12) spans 290 steps and so has 291 pixels.
    const int major = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    EXPECT_EQ(count_pixels(display, 1), major + 1);
  }
}

// The two corners are opposite corners in whichever order they come, and both belong to the box.
// An end off the screen is moved to the nearest edge, which cuts the box at the edge.
TEST(FillBox, CornersInAnyOrderAndMovedOntoTheScreen) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
  };
  const Case same_box[] = {
      {"top left, bottom right", 10, 20, 30, 40},
      {"bottom right, top left", 30, 40, 10, 20},
      {"bottom left, top right", 10, 40, 30, 20},
      {"top right, bottom left", 30, 20, 10, 40},
  };
  for (const Case& c : same_box) {
    SCOPED_TRACE(c.name);
    Display display = graphics_display();
    display.fill_box(c.x1, c.y1, c.x2, c.y2, 2);
    // x 10..30 and y 20..40 inclusive, so 21 pixels each way rather than 20.
    EXPECT_EQ(count_pixels(display, 2), 21 * 21);
    // Each 3x3 window straddles a corner: here only (10,20) and beyond are painted, below nothing
    // past (30,40).
    EXPECT_EQ(picture_art(display, 9, 19, 3, 3), art({"...", ".22", ".22"}));
    EXPECT_EQ(picture_art(display, 29, 39, 3, 3), art({"22.", "22.", "..."}));
  }

  Display display = graphics_display();
  // The far corner (340,230) becomes (319,199).
  display.fill_box(300, 190, 340, 230, 1);
  EXPECT_EQ(count_pixels(display, 1), 20 * 10) << "x 300..319, y 190..199";
  EXPECT_EQ(picture_art(display, 298, 188, 4, 4), art({"....", "....", "..11", "..11"}));

  // (-5,-5) becomes (0,0), leaving x 0..2 and y 0..1. The display is reused, since this box does
  // not touch the first one.
  display.fill_box(-5, -5, 2, 1, 3);
  EXPECT_EQ(picture_art(display, 0, 0, 4, 3), art({"333.", "333.", "...."}));
}

TEST(FillBox, OverwritesWhateverIsThere) {
  Display display = graphics_display();
  paint_art(display, 0, 0, {"1232", "3211", "2.3."});
  // Colour 0 is painted like the others, so this erases columns 1 and 2 in rows 0..2 while columns
  // 0 and 3 keep their mixed colours.
  display.fill_box(1, 0, 2, 2, 0);
  EXPECT_EQ(picture_art(display, 0, 0, 4, 3), art({"1..2", "3..1", "2..."}));
}

// Radius 0 is a single pixel. At radius 3 the ring reaches 3 columns to each side but only 2 rows
// up and down, because 3 * 213 / 256 is just under 2.5.
TEST(DrawCircle, SmallRadii) {
  struct Case {
    int radius;
    std::string expected;
  };
  const Case cases[] = {
      {0, art({".....", ".....", "..3..", ".....", "....."})},
      {1, art({".....", "..3..", ".3.3.", "..3..", "....."})},
      {3, art({".........", "..33333..", ".3.....3.", ".3.....3.", ".3.....3.", "..33333..",
               "........."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    Display display = graphics_display();
    display.draw_circle(50, 50, c.radius, 3);
    // The region is derived from the art itself. Its sides must be odd so that (50,50) falls on
    // the middle character: 7 rows give 3 and 9 columns give 4.
    const int half_height =
        static_cast<int>(std::count(c.expected.begin(), c.expected.end(), '\n')) / 2;
    const int half_width = static_cast<int>(c.expected.find('\n')) / 2;
    EXPECT_EQ(picture_art(display, 50 - half_width, 50 - half_height, 2 * half_width + 1,
                          2 * half_height + 1),
              c.expected);
  }
}

// The ring of radius 20, one pixel of margin all round: 41 pixels wide and
// 2*s(20)+1 = 35 high, the vertical offsets scaled by 213/256.
const std::string kRing20 = art({
    "...........................................", ".................333333333.................",
    "..............333.........333..............", "............33...............33............",
    "..........33...................33..........", ".........3.......................3.........",
    ".......33.........................33.......", "......3.............................3......",
    ".....3...............................3.....", "....3.................................3....",
    "....3.................................3....", "...3...................................3...",
    "..3.....................................3..", "..3.....................................3..",
    "..3.....................................3..", ".3.......................................3.",
    ".3.......................................3.", ".3.......................................3.",
    ".3.......................................3.", ".3.......................................3.",
    ".3.......................................3.", ".3.......................................3.",
    "..3.....................................3..", "..3.....................................3..",
    "..3.....................................3..", "...3...................................3...",
    "....3.................................3....", "....3.................................3....",
    ".....3...............................3.....", "......3.............................3......",
    ".......33.........................33.......", ".........3.......................3.........",
    "..........33...................33..........", "............33...............33............",
    "..............333.........333..............", ".................333333333.................",
    "...........................................",
});

TEST(DrawCircle, Radius20Outline) {
  Display display = graphics_display();
  display.draw_circle(160, 100, 20, 3);
  // The margin of one pixel sets the numbers: 20 + 1 = 21 columns and 17 + 1 = 18 rows from the
  // centre, so the region is 43 by 37.
  EXPECT_EQ(picture_art(display, 160 - 21, 100 - 18, 43, 37), kRing20);
  // Matches the ring's pixels against the whole screen, so a stray pixel outside the region fails
  // too.
  EXPECT_EQ(count_pixels(display, 3), std::count(kRing20.begin(), kRing20.end(), '3'));
}

// A ring near an edge is the whole ring moved there, less its points off the
// screen: nothing is moved onto the screen and nothing wraps to another row.
TEST(DrawCircle, PointsOffTheScreenAreSkipped) {
  // At (160,100) a ring of radius 20 is far from every edge, so the reference holds all of its
  // points.
  Display reference = graphics_display();
  const int reference_x = 160;
  const int reference_y = 100;
  reference.draw_circle(reference_x, reference_y, 20, 3);
  struct Case {
    int centre_x, centre_y;
  };
  // Left, right, top and bottom edges, a corner, and a centre that is itself off the screen: at x
  // = 330 the ring still shows its columns from 310 to 319.
  const Case cases[] = {{5, 100}, {315, 100}, {160, 5}, {160, 195}, {0, 0}, {330, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "centre " << c.centre_x << "," << c.centre_y);
    Display display = graphics_display();
    display.draw_circle(c.centre_x, c.centre_y, 20, 3);
    for (int y = 0; y < Display::kPixelHeight; ++y) {
      for (int x = 0; x < Display::kPixelWidth; ++x) {
        // Moves the pixel back to the reference ring. With the centre at (5,100), pixel (25,100)
        // maps to (180,100), the reference's rightmost point.
        const int rx = x - c.centre_x + reference_x;
        const int ry = y - c.centre_y + reference_y;
        // The moved position can leave the picture, as x = 0 does for centre 330, where rx is
        // -170. The bounds are tested first so that pixel is not asked for such a point.
        const bool in_reference = rx >= 0 && rx < Display::kPixelWidth && ry >= 0 &&
                                  ry < Display::kPixelHeight && reference.pixel(rx, ry) == 3;
        // ASSERT rather than EXPECT ends the test at the first wrong pixel instead of reporting up
        // to 64,000 of them.
        ASSERT_EQ(display.pixel(x, y), in_reference ? 3 : 0) << x << "," << y;
      }
    }
  }
}

TEST(DrawCircle, Radius20AtTheLeftEdgeHasItsExactExtents) {
  Display display = graphics_display();
  display.draw_circle(5, 100, 20, 3);
  // Starting each bound beyond the opposite edge lets the first ring pixel replace it; if nothing
  // were drawn, the bounds would keep these values and the checks would fail.
  int left = Display::kPixelWidth, right = -1, top = Display::kPixelHeight, bottom = -1;
  for (int y = 0; y < Display::kPixelHeight; ++y) {
    for (int x = 0; x < Display::kPixelWidth; ++x) {
      if (display.pixel(x, y) != 3) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // x = -15 is skipped, so the leftmost pixels are where the ring crosses 0.
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 25);
  // The vertical reach is 17, not 20, since 20 * 213 / 256 is about 16.6. The three pixels below
  // confirm that the extremes lie on the axes through the centre.
  EXPECT_EQ(top, 100 - 17);
  EXPECT_EQ(bottom, 100 + 17);
  EXPECT_EQ(display.pixel(25, 100), 3);
  EXPECT_EQ(display.pixel(5, 83), 3);
  EXPECT_EQ(display.pixel(5, 117), 3);
}

TEST(BlockImage, CaptureAndStampRoundTrip) {
  Display display = graphics_display();
  paint_art(display, 10, 10, {"1230", "0321", "2.13"});
  // One pixel larger on every side than the 4x3 image stamped at (100,50), so a stamp that spills
  // over or falls short shows up in the ring of 2s.
  display.fill_box(99, 49, 104, 53, 2);

  // Corners given bottom right first.
  const BlockImage image = display.capture_block(13, 12, 10, 10);
  // Both corners are included: 13 - 10 + 1 = 4 wide and 12 - 10 + 1 = 3 high.
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.at(0, 0), 1);
  // at() takes the column first: (3,0) is the last pixel of "1230", and (2,2) is the 1 in "2.13".
  EXPECT_EQ(image.at(3, 0), 0);
  EXPECT_EQ(image.at(2, 2), 1);

  display.stamp_block(100, 50, image);
  EXPECT_EQ(picture_art(display, 99, 49, 6, 5),
            art({"222222", "2123.2", "2.3212", "22.132", "222222"}))
      << "image pixels of colour 0 overwrite too, and the ring around stays";

  const DisplaySnapshot before = snapshot(display);
  display.stamp_block(10, 10, image);
  DisplaySnapshot after = snapshot(display);
  // An accepted stamp may advance the revision even if the pixels come out equal, so it is left
  // out of this comparison.
  after.revision = before.revision;
  EXPECT_TRUE(after == before) << "stamping where it was captured changes nothing";
}

TEST(BlockImage, StampFitsExactlyAtTheBottomRightCorner) {
  Display display = graphics_display();
  display.fill_box(0, 0, 2, 2, 1);
  const BlockImage image = display.capture_block(0, 0, 2, 2);
  // 317 + 3 - 1 = 319 and 197 + 3 - 1 = 199, the last position where a 3x3 image fits; one step
  // further is refused.
  display.stamp_block(317, 197, image);
  EXPECT_EQ(picture_art(display, 316, 196, 4, 4), art({"....", ".111", ".111", ".111"}));
  // Equal corners are the smallest block: one pixel, not none.
  EXPECT_EQ(display.capture_block(319, 199, 319, 199).pixels.size(), 1U);
}

}  // namespace
}  // namespace display_test
