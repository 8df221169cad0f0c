// flood_fill: the 4-connected region around the seed, bounded by the border
// colour and the screen edges; the arena's frame fill with room to spare;
// and a picture so ragged that the queue of pending runs runs out.
#include <gtest/gtest.h>

#include <string>

#include "display_fixtures.hpp"
#include "services/service_error.hpp"

namespace display_test {
namespace {

using services::Display;

constexpr int kAllPixels = Display::kPixelWidth * Display::kPixelHeight;

TEST(FloodFill, SeedOnTheBorderColourChangesNothing) {
  Display display = graphics_display();
  paint_art(display, 0, 0, {".3.", "313", ".3."});
  const DisplaySnapshot before = snapshot(display);
  display.flood_fill(1, 0, 3);
  display.flood_fill(0, 1, 1, 3);
  EXPECT_TRUE(snapshot(display) == before);
}

TEST(FloodFill, DiagonalChainStopsIt) {
  Display display = graphics_display();
  display.draw_line(0, 5, 5, 0, 3);
  ASSERT_EQ(picture_art(display, 0, 0, 7, 7),
            art({".....3.", "....3..", "...3...", "..3....", ".3.....", "3......", "......."}));
  display.flood_fill(0, 0, 3);
  EXPECT_EQ(picture_art(display, 0, 0, 7, 7),
            art({"333333.", "33333..", "3333...", "333....", "33.....", "3......", "......."}));
  EXPECT_EQ(count_pixels(display, 3), 21);
}

TEST(FloodFill, EveryRegionPixelTakesTheFillColourWhateverItHad) {
  Display display = graphics_display();
  paint_art(display, 0, 0,
            {
                "..1.....",
                ".33333..",
                ".3.2.3.2",
                ".3...3..",
                ".33333.1",
                "..2.....",
            });
  display.flood_fill(0, 0, 3);
  EXPECT_EQ(picture_art(display, 0, 0, 8, 6), art({
                                                  "33333333",
                                                  "33333333",
                                                  "33.2.333",
                                                  "33...333",
                                                  "33333333",
                                                  "33333333",
                                              }));
  EXPECT_EQ(count_pixels(display, 3), kAllPixels - 6) << "all but the inside of the square";
}

TEST(FloodFill, BorderOtherThanTheFillColour) {
  // Pixels already of the fill colour lie in the region; the fill must pass
  // over them and end. The border ring and what it encloses stay.
  Display display = graphics_display();
  paint_art(display, 0, 0,
            {
                "1..3...",
                ".22222.",
                ".2.3.2.",
                ".22222.",
                "..1.3.1",
            });
  display.flood_fill(6, 0, 1, 2);
  EXPECT_EQ(picture_art(display, 0, 0, 7, 5), art({
                                                  "1111111",
                                                  "1222221",
                                                  "12.3.21",
                                                  "1222221",
                                                  "1111111",
                                              }));
  EXPECT_EQ(count_pixels(display, 1), kAllPixels - 12 - 3);
}

TEST(FloodFill, SeedIsMovedOntoTheScreen) {
  struct Case {
    int seed_x;
    int seed_y;
    bool fills_left_strip;
  };
  const Case cases[] = {{-50, 500, true}, {-1, -1, true}, {400, 100, false}, {319, -9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed_x << "," << c.seed_y);
    Display display = graphics_display();
    display.draw_line(3, 0, 3, 199, 3);
    display.flood_fill(c.seed_x, c.seed_y, 2, 3);
    const int strip = 3 * Display::kPixelHeight;
    EXPECT_EQ(count_pixels(display, 2), c.fills_left_strip ? strip : kAllPixels - strip - 200);
    EXPECT_EQ(display.pixel(0, 0) == 2, c.fills_left_strip);
    EXPECT_EQ(display.pixel(319, 199) == 2, !c.fills_left_strip);
  }
}

TEST(FloodFill, EmptyScreenFillsCompletely) {
  Display display = graphics_display();
  display.flood_fill(160, 100, 1);
  EXPECT_EQ(count_pixels(display, 1), kAllPixels);
}

struct Obstacle {
  int x, y, w, h, colour;
};

// The arena as the round start draws it before its frame fill: obstacles,
// message rows cleared, border, separator.
Display arena_before_frame_fill(const std::vector<Obstacle>& obstacles) {
  Display display = graphics_display();
  for (const Obstacle& o : obstacles) display.fill_box(o.x, o.y, o.x + o.w, o.y + o.h, o.colour);
  for (int y = 191; y <= 199; ++y) display.draw_line(0, y, 319, y, 0);
  display.draw_line(1, 12, 1, 185, 3);
  display.draw_line(1, 185, 318, 185, 3);
  display.draw_line(318, 185, 318, 12, 3);
  display.draw_line(318, 12, 1, 12, 3);
  display.draw_line(0, 190, 319, 190, 3);
  return display;
}

TEST(FloodFill, FrameFillOfTheFirstArena) {
  // The first round's obstacles; the second crosses the bottom border.
  Display display = arena_before_frame_fill({{52, 44, 30, 28, 1},
                                             {94, 154, 36, 32, 2},
                                             {9, 89, 27, 33, 2},
                                             {175, 87, 27, 37, 2},
                                             {238, 51, 39, 36, 2}});
  display.flood_fill(0, 0, 3);
  // Rows 0..11, columns 0 and 319 for y 12..185, the band 186..189, the
  // separator and the four border lines.
  const int frame = 12 * 320 + 2 * 174 + 4 * 320 + 320 + 2 * 318 + 2 * 172;
  EXPECT_EQ(count_pixels(display, 3), frame);
  EXPECT_EQ(picture_art(display, 92, 184, 5, 8),
            art({"..222", "33333", "33333", "33333", "33333", "33333", "33333", "....."}));
  EXPECT_EQ(display.pixel(100, 180), 2) << "the field inside the border is not reached";
  EXPECT_EQ(display.pixel(160, 100), 0);
}

TEST(FloodFill, FrameFillHasRoomForFarMoreCutsThanAnArenaMakes) {
  // A round makes five obstacles. Here sixty colour-3 obstacles notch the
  // bottom band at every depth and cut column 319 into pockets; the frame
  // fill must still finish well within its queue.
  std::vector<Obstacle> obstacles;
  for (int i = 0; i < 40; ++i) obstacles.push_back({4 + 8 * i, 170, 3, 16 + i % 4, 3});
  for (int j = 0; j < 20; ++j) obstacles.push_back({310, 20 + 8 * j, 20, 3, 3});
  Display display = arena_before_frame_fill(obstacles);
  EXPECT_NO_THROW(display.flood_fill(0, 0, 3));
  EXPECT_EQ(picture_art(display, 0, 0, 4, 2), art({"3333", "3333"}));
  EXPECT_EQ(display.pixel(0, 189), 3);
}

TEST(FloodFill, PathologicalPictureRunsOutOfMemoryAndChangesNothing) {
  // A comb: row 0 open, every even column a tooth of colour 3 below it. Each
  // of the 160 gaps becomes its own span, each with runs pending above and
  // below: more than the queue holds.
  Display display = graphics_display();
  for (int x = 0; x < Display::kPixelWidth; x += 2) display.draw_line(x, 1, x, 199, 3);
  const DisplaySnapshot before = snapshot(display);
  try {
    display.flood_fill(1, 0, 1, 3);
    FAIL() << "the fill finished";
  } catch (const services::ServiceError& error) {
    EXPECT_STREQ(error.what(), "Out of memory");
  }
  EXPECT_TRUE(snapshot(display) == before);
}

// A comb of 128 teeth of colour 3 (x = 0, 2, ..., 254, rows 1 to 198):
// every gap between two teeth becomes a span of its own with a run pending
// on each side. Filled from row 0 the comb needs exactly 256 pending runs at
// once, all the queue holds; from row 199 it needs 257.
struct QueueCase {
  const char* name;
  int seed_y;
  bool fills;
};

void PrintTo(const QueueCase& c, std::ostream* out) {
  *out << c.name;
}

class FloodFillQueue : public testing::TestWithParam<QueueCase> {};

TEST_P(FloodFillQueue, HoldsExactly256PendingRuns) {
  Display display = graphics_display();
  for (int x = 0; x <= 254; x += 2) display.draw_line(x, 1, x, 198, 3);
  const DisplaySnapshot before = snapshot(display);
  if (GetParam().fills) {
    EXPECT_NO_THROW(display.flood_fill(1, GetParam().seed_y, 1, 3));
    EXPECT_EQ(display.pixel(1, 100), 1);
    EXPECT_EQ(display.pixel(255, 199), 1);
    return;
  }
  try {
    display.flood_fill(1, GetParam().seed_y, 1, 3);
    FAIL() << "the fill finished";
  } catch (const services::ServiceError& error) {
    EXPECT_STREQ(error.what(), "Out of memory");
  }
  EXPECT_TRUE(snapshot(display) == before);
}

INSTANTIATE_TEST_SUITE_P(Comb, FloodFillQueue,
                         testing::Values(QueueCase{"NeedsAll256", 0, true},
                                         QueueCase{"Needs257", 199, false}),
                         [](const testing::TestParamInfo<QueueCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace display_test
