// Every call out of range is refused with "Illegal function call" and leaves
// the display exactly as it was: no half-drawn line, no moved cursor, no new
// revision for a host to present.
#include <gtest/gtest.h>

#include <functional>

#include "display_fixtures.hpp"
#include "services/service_error.hpp"

namespace display_test {
namespace {

using services::BlockImage;
using services::Display;

enum class Start { Text40, Text80, Text40KeyLine, Graphics };

// Builds a display whose state is not the default, so that a refused call which clears, repaints
// or resets something leaves a visible difference in the snapshot.
Display start(Start how) {
  Display display(how == Start::Text80 ? 80 : 40);
  // The key line is turned on before any text is printed. It takes row 25 away from the cursor,
  // which the row 25 cases depend on.
  if (how == Start::Text40KeyLine) display.show_key_line();
  if (how == Start::Graphics) {
    // Replaces the text display made above, whose width therefore does not matter here.
    display = graphics_display();
    // A painted block gives drawing calls something to overwrite: calls such as a line from (0,0)
    // to (9,9) in colour 1 would change its colour 2.
    display.fill_box(0, 0, 20, 20, 2);
  } else {
    display.print_text("SOME TEXT", false);
  }
  // Away from the top left corner, so that a call which sends the cursor home before failing is
  // noticed. Row 3, column 4 is valid in each start state.
  display.move_cursor(3, 4);
  return display;
}

// The pixel count is made to match width * height, so a stamp of this image is not refused for its
// size. The colour can be set to an invalid value such as 7 to test that check alone.
BlockImage image_of(int width, int height, std::uint8_t colour = 1) {
  return BlockImage{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), colour)};
}

// std::function lets lambdas of different types share one table. The display is passed in by
// reference, so the caller can compare its state before and after the call.
struct IllegalCall {
  const char* name;
  Start start;
  std::function<void(Display&)> call;
};

// Limits are approached from just outside: 32768 and -32769 leave the signed 16-bit range, whereas
// a smaller off-screen value such as 320 is accepted by set_pixel. Blocks are stricter and must
// lie wholly on the screen: a 3x3 stamp at x = 318 would reach 318 + 3 - 1 = 320, one past the
// edge. Where a case names one fault, keep its other arguments valid, as "set_pixel on text" does
// with (0,0) and colour 1; otherwise it could be refused for a different reason.
const IllegalCall kIllegalCalls[] = {
    // Graphics operations on the text screen.
    {"set_pixel on text", Start::Text80, [](Display& d) { d.set_pixel(0, 0, 1); }},
    {"read_pixel on text", Start::Text80, [](Display& d) { d.read_pixel(0, 0); }},
    {"draw_line on text", Start::Text40, [](Display& d) { d.draw_line(0, 0, 9, 9, 1); }},
    {"fill_box on text", Start::Text40, [](Display& d) { d.fill_box(0, 0, 9, 9, 1); }},
    {"flood_fill on text", Start::Text40, [](Display& d) { d.flood_fill(0, 0, 1); }},
    {"draw_circle on text", Start::Text40, [](Display& d) { d.draw_circle(50, 50, 5, 1); }},
    {"capture_block on text", Start::Text40, [](Display& d) { d.capture_block(0, 0, 2, 2); }},
    {"stamp_block on text", Start::Text40, [](Display& d) { d.stamp_block(0, 0, image_of(3, 3)); }},
    // Colours outside 0..3.
    {"set_pixel colour 4", Start::Graphics, [](Display& d) { d.set_pixel(5, 5, 4); }},
    {"set_pixel colour -1", Start::Graphics, [](Display& d) { d.set_pixel(5, 5, -1); }},
    {"draw_line colour 4", Start::Graphics, [](Display& d) { d.draw_line(0, 0, 9, 9, 4); }},
    {"fill_box colour -1", Start::Graphics, [](Display& d) { d.fill_box(0, 0, 9, 9, -1); }},
    {"flood_fill fill colour 4", Start::Graphics, [](Display& d) { d.flood_fill(50, 50, 4); }},
    {"flood_fill border colour 5", Start::Graphics, [](Display& d) { d.flood_fill(50, 50, 1, 5); }},
    {"draw_circle colour 4", Start::Graphics, [](Display& d) { d.draw_circle(50, 50, 5, 4); }},
    {"stamp_block of an image with colour 7", Start::Graphics,
     [](Display& d) { d.stamp_block(50, 50, image_of(2, 2, 7)); }},
    // Coordinates beyond signed 16 bits, and a negative radius.
    {"set_pixel x 32768", Start::Graphics, [](Display& d) { d.set_pixel(32768, 0, 1); }},
    {"read_pixel x -32769", Start::Graphics, [](Display& d) { d.read_pixel(-32769, 0); }},
    {"draw_line y2 40000", Start::Graphics, [](Display& d) { d.draw_line(0, 0, 9, 40000, 1); }},
    {"fill_box x1 -40000", Start::Graphics, [](Display& d) { d.fill_box(-40000, 0, 9, 9, 1); }},
    {"flood_fill y 32768", Start::Graphics, [](Display& d) { d.flood_fill(50, 32768, 1); }},
    {"draw_circle centre 32768", Start::Graphics,
     [](Display& d) { d.draw_circle(32768, 50, 5, 1); }},
    {"draw_circle radius 32768", Start::Graphics,
     [](Display& d) { d.draw_circle(50, 50, 32768, 1); }},
    {"draw_circle radius -1", Start::Graphics, [](Display& d) { d.draw_circle(50, 50, -1, 1); }},
    // Block images not wholly on the screen.
    {"capture left of the screen", Start::Graphics,
     [](Display& d) { d.capture_block(-1, 0, 2, 2); }},
    {"capture right of the screen", Start::Graphics,
     [](Display& d) { d.capture_block(0, 0, 320, 5); }},
    {"capture below the screen", Start::Graphics,
     [](Display& d) { d.capture_block(5, 200, 0, 0); }},
    {"stamp reaching past the right edge", Start::Graphics,
     [](Display& d) { d.stamp_block(318, 0, image_of(3, 3)); }},
    {"stamp reaching past the bottom edge", Start::Graphics,
     [](Display& d) { d.stamp_block(0, 198, image_of(3, 3)); }},
    {"stamp starting left of the screen", Start::Graphics,
     [](Display& d) { d.stamp_block(-1, 0, image_of(3, 3)); }},
    {"stamp starting above the screen", Start::Graphics,
     [](Display& d) { d.stamp_block(0, -1, image_of(3, 3)); }},
    {"stamp of an image whose pixels do not match its size", Start::Graphics,
     [](Display& d) {
       // Nine pixels are needed and the list holds two. The position and the colours are valid,
       // which leaves the mismatch as the reason for the refusal.
       d.stamp_block(0, 0, BlockImage{3, 3, {1, 1}});
     }},
    // Text and screen operations.
    {"set_text_width 60", Start::Text80, [](Display& d) { d.set_text_width(60); }},
    {"set_text_width 0", Start::Text40, [](Display& d) { d.set_text_width(0); }},
    {"set_text_width 80 on graphics", Start::Graphics, [](Display& d) { d.set_text_width(80); }},
    {"set_text_width 60 on graphics", Start::Graphics, [](Display& d) { d.set_text_width(60); }},
    {"move_cursor row 0", Start::Text80, [](Display& d) { d.move_cursor(0, 1); }},
    {"move_cursor row 26", Start::Text80, [](Display& d) { d.move_cursor(26, 1); }},
    {"move_cursor column 0", Start::Text80, [](Display& d) { d.move_cursor(1, 0); }},
    {"move_cursor column 41 at 40", Start::Text40, [](Display& d) { d.move_cursor(1, 41); }},
    {"move_cursor column 41 on graphics", Start::Graphics,
     [](Display& d) { d.move_cursor(1, 41); }},
    {"move_cursor row 25 with the key line", Start::Text40KeyLine,
     [](Display& d) { d.move_cursor(25, 1); }},
    {"set_text_colour -1", Start::Text80, [](Display& d) { d.set_text_colour(-1); }},
    {"set_text_colour 32", Start::Text80, [](Display& d) { d.set_text_colour(32); }},
    {"set_text_colour 32 on graphics", Start::Graphics, [](Display& d) { d.set_text_colour(32); }},
    {"print_number 32768", Start::Text80, [](Display& d) { d.print_number(32768, true); }},
    {"print_number -32769", Start::Graphics, [](Display& d) { d.print_number(-32769, true); }},
};

TEST(IllegalCalls, AreRefusedAndChangeNothing) {
  for (const IllegalCall& c : kIllegalCalls) {
    SCOPED_TRACE(c.name);
    // A new display for each case, so one call's effect cannot reach the next.
    Display display = start(c.start);
    // Taken after the set-up, whose own drawing and cursor move are thus part of the expected
    // state.
    const DisplaySnapshot before = snapshot(display);
    try {
      c.call(display);
      // Reached only if the call did not throw. ADD_FAILURE is not fatal, so the state check below
      // and the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const services::ServiceError& error) {
      EXPECT_STREQ(error.what(), "Illegal function call");
    }
    // Stands after the try block so that it runs whether or not the call was refused. The snapshot
    // includes the revision, so a call that changes nothing but that counter fails as well.
    EXPECT_TRUE(snapshot(display) == before) << "the refused call changed the display";
  }
}

// The same operations just inside their limits are accepted, so the table
// above refuses for the reason it names and not for some other.
TEST(IllegalCalls, LimitsThemselvesAreAccepted) {
  // Accepted does not mean drawn: set_pixel at (32767,-32768) is off the screen and paints
  // nothing. The line's ends are moved to (0,0) and (319,199). The flood fill's seed is moved to
  // (0,199), which is already the border colour 0, so the fill stops at once; the case shows that
  // 0 is allowed as a border. The 320x200 image at (0,0) ends exactly on (319,199).
  const struct {
    const char* name;
    Start start;
    std::function<void(Display&)> call;
  } cases[] = {
      {"set_pixel at signed 16-bit limits", Start::Graphics,
       [](Display& d) { d.set_pixel(32767, -32768, 3); }},
      {"draw_line between far ends", Start::Graphics,
       [](Display& d) { d.draw_line(-32768, -32768, 32767, 32767, 0); }},
      {"fill_box over everything", Start::Graphics,
       [](Display& d) { d.fill_box(-32768, -32768, 32767, 32767, 1); }},
      {"draw_circle radius 32767", Start::Graphics,
       [](Display& d) { d.draw_circle(0, 0, 32767, 1); }},
      {"flood_fill with border colour 0", Start::Graphics,
       [](Display& d) { d.flood_fill(-32768, 32767, 1, 0); }},
      {"capture the whole screen", Start::Graphics,
       [](Display& d) { d.capture_block(319, 199, 0, 0); }},
      {"stamp a whole-screen image", Start::Graphics,
       [](Display& d) { d.stamp_block(0, 0, image_of(320, 200)); }},
      {"set_text_colour 31 on graphics", Start::Graphics,
       [](Display& d) { d.set_text_colour(31); }},
      {"move_cursor row 25 without the key line", Start::Text80,
       [](Display& d) { d.move_cursor(25, 80); }},
      {"move_cursor row 24 with the key line", Start::Text40KeyLine,
       [](Display& d) { d.move_cursor(24, 40); }},
      {"print_number -32768", Start::Text80, [](Display& d) { d.print_number(-32768, false); }},
      {"set_text_width 40 on graphics", Start::Graphics, [](Display& d) { d.set_text_width(40); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Display display = start(c.start);
    // Checks acceptance alone; what such calls draw is left to the tests of the single operations.
    EXPECT_NO_THROW(c.call(display));
  }
}

}  // namespace
}  // namespace display_test
