// Screen and width switches (including the ones that must change nothing),
// the key line in 40 and 80 columns on both screens, the steps the program
// end takes, and the revision count hosts rely on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display_fixtures.hpp"
#include "services/service_error.hpp"

namespace display_test {
namespace {

using services::Display;
using services::DisplayMode;
using services::Screen;
using services::TextCell;
using services::TextColour;

// Slots are eight columns wide, so the five digits stand at columns 1, 9, 17, 25 and 33. The text
// stops at the last digit because it is compared with row_text, which leaves off the blanks at the
// end of a row.
const std::string kKeyLine40 = "1       2       3       4       5";
// The tenth slot, at column 73, is labelled 0 rather than 10.
const std::string kKeyLine80 =
    "1       2       3       4       5       6       7       8       9       0";

// A display with something on it: text or pixels, a moved cursor and, on the
// text screen, a colour of its own.
Display busy_text_display(int columns) {
  Display display(columns);
  // Set before the print so that HELLO is written in colour 17, attribute 0x81, which differs from
  // the start-up 0x07. A reset of the colour can then be told from keeping it.
  display.set_text_colour(17);
  display.move_cursor(5, 3);
  display.print_text("HELLO", false);
  return display;
}

// Pixels in two colours, one of them in the bottom right corner, and a cursor away from home, so
// that a clear or a homed cursor would leave a difference to find.
Display busy_graphics_display() {
  Display display = graphics_display();
  display.fill_box(10, 10, 40, 30, 2);
  display.set_pixel(319, 199, 1);
  display.move_cursor(7, 9);
  return display;
}

// Each case asks for a state that is already in force. The text-screen case is the subtle one: a
// real switch from graphics to text resets the colour, but here colour 17 has to survive.
TEST(ScreenSwitch, SwitchingToWhatIsCurrentChangesNothing) {
  struct Case {
    const char* name;
    std::function<Display()> make;
    std::function<void(Display&)> call;
  };
  const Case cases[] = {
      {"graphics screen on the graphics screen keeps the picture", busy_graphics_display,
       [](Display& d) { d.set_graphics_screen(); }},
      {"text screen on the text screen keeps the text colour", [] { return busy_text_display(40); },
       [](Display& d) { d.set_text_screen(); }},
      {"width 80 at 80 columns", [] { return busy_text_display(80); },
       [](Display& d) { d.set_text_width(80); }},
      {"width 40 on the graphics screen", busy_graphics_display,
       [](Display& d) { d.set_text_width(40); }},
      {"the current mode, graphics", busy_graphics_display,
       [](Display& d) { d.switch_to_mode(DisplayMode::Graphics); }},
      {"the current mode, 40-column text", [] { return busy_text_display(40); },
       [](Display& d) { d.switch_to_mode(DisplayMode::Text40); }},
      {"hiding a hidden key line", [] { return busy_text_display(80); },
       [](Display& d) { d.hide_key_line(); }},
      {"showing a shown key line",
       [] {
         Display d = busy_text_display(80);
         // This first call belongs to the set-up and runs before the snapshot is taken, so only
         // the repeated call is under test.
         d.show_key_line();
         return d;
       },
       [](Display& d) { d.show_key_line(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display = c.make();
    const DisplaySnapshot before = snapshot(display);
    c.call(display);
    EXPECT_TRUE(snapshot(display) == before);
  }
}

// A change of screen and a real switch_to_mode put the text colour back to 7 on 0 without
// blinking, whereas set_text_width keeps it. That holds even for the same change of width: 40 to
// 80 columns keeps colour 17 through set_text_width and loses it through switch_to_mode.
TEST(ScreenSwitch, RealSwitchesClearAndHomeTheCursor) {
  struct Case {
    const char* name;
    std::function<Display()> make;
    std::function<void(Display&)> call;
    Screen screen;
    int width;
    DisplayMode mode;
    TextColour colour;
  };
  const TextColour grey{7, 0, false};
  const TextColour blinking_blue{1, 0, true};
  // The start-up case expects 80 columns, so it relies on graphics_display building its display
  // with an 80-column start-up width.
  const Case cases[] = {
      {"text to graphics resets the colour", [] { return busy_text_display(80); },
       [](Display& d) { d.set_graphics_screen(); }, Screen::Graphics, 40, DisplayMode::Graphics,
       grey},
      {"graphics to text gives 40 columns and resets the colour",
       [] {
         Display d = busy_graphics_display();
         // Gives the display a colour other than grey while it is still on the graphics screen, so
         // the expected grey can only come from the switch back to text.
         d.set_text_colour(17);
         return d;
       },
       [](Display& d) { d.set_text_screen(); }, Screen::Text, 40, DisplayMode::Text40, grey},
      {"a width change keeps the colour", [] { return busy_text_display(40); },
       [](Display& d) { d.set_text_width(80); }, Screen::Text, 80, DisplayMode::Text80,
       blinking_blue},
      {"back to 40 columns keeps the colour", [] { return busy_text_display(80); },
       [](Display& d) { d.set_text_width(40); }, Screen::Text, 40, DisplayMode::Text40,
       blinking_blue},
      {"to the start-up mode from graphics", busy_graphics_display,
       [](Display& d) { d.switch_to_mode(d.startup_mode()); }, Screen::Text, 80,
       DisplayMode::Text80, grey},
      {"to another text mode resets the colour", [] { return busy_text_display(40); },
       [](Display& d) { d.switch_to_mode(DisplayMode::Text80); }, Screen::Text, 80,
       DisplayMode::Text80, grey},
      {"to the graphics mode", [] { return busy_text_display(40); },
       [](Display& d) { d.switch_to_mode(DisplayMode::Graphics); }, Screen::Graphics, 40,
       DisplayMode::Graphics, grey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display = c.make();
    const std::uint64_t revision_before = display.revision();
    c.call(display);
    EXPECT_EQ(display.screen(), c.screen);
    EXPECT_EQ(display.width(), c.width);
    EXPECT_EQ(display.mode(), c.mode);
    EXPECT_EQ(display.text_colour(), c.colour);
    EXPECT_EQ(display.cursor_row(), 1);
    EXPECT_EQ(display.cursor_column(), 1);
    EXPECT_GT(display.revision(), revision_before);
    if (c.screen == Screen::Graphics) {
      EXPECT_EQ(count_pixels(display, 0), Display::kPixelWidth * Display::kPixelHeight);
    } else {
      for (int row = 1; row <= Display::kRows; ++row) {
        for (int column = 1; column <= c.width; ++column) {
          // Blank cells must carry the colour in force after the switch: 0x07 for grey, 0x81 for
          // colour 17. ASSERT ends the test at the first wrong cell, which avoids up to 2,000
          // failures for one bad clear.
          ASSERT_EQ(display.cell(row, column), (TextCell{' ', c.colour.attribute()}))
              << "row " << row << " column " << column;
        }
      }
    }
  }
}

TEST(ScreenSwitch, GraphicsScreenHasNo80ColumnForm) {
  Display display = busy_graphics_display();
  const DisplaySnapshot before = snapshot(display);
  // The width has to be refused before anything is changed, since the snapshot afterwards must
  // still match. Width 40 is accepted on this screen and does nothing.
  EXPECT_THROW(display.set_text_width(80), services::ServiceError);
  EXPECT_TRUE(snapshot(display) == before);
}

TEST(KeyLine, SlotsOfEightColumnsInTheTextColour) {
  struct Case {
    int columns;
    const std::string& line;
  };
  for (const Case& c : {Case{40, kKeyLine40}, Case{80, kKeyLine80}}) {
    SCOPED_TRACE(c.columns);
    Display display(c.columns);
    display.set_text_colour(17);
    // A position away from home, so that drawing the key line through the cursor without putting
    // it back would show below.
    display.move_cursor(3, 3);
    display.show_key_line();
    EXPECT_TRUE(display.key_line_shown());
    EXPECT_EQ(row_text(display, 25), c.line);
    for (int column = 1; column <= c.columns; ++column) {
      // The blanks between the digits are checked too: the whole row takes the text colour, not
      // just the five or ten digit cells.
      EXPECT_EQ(display.cell(25, column).attribute, 0x81) << column;
    }
    EXPECT_EQ(row_text(display, 24), "");
    EXPECT_EQ(display.cursor_row(), 3) << "drawing the key line leaves the cursor";
    EXPECT_EQ(display.cursor_column(), 3);
  }
}

TEST(KeyLine, OnTheGraphicsScreenItIsColour3GlyphsOverRow25) {
  Display display = graphics_display();
  // Covers y 190 to 199: the last two pixel rows of text row 24 and all eight of row 25. The first
  // part must survive and the second must be overwritten.
  display.fill_box(0, 190, 319, 199, 2);
  display.show_key_line();
  for (int column = 1; column <= 40; ++column) {
    // A digit stands where a slot begins: column 9 gives '1' + 8 / 8 = '2' and column 33 gives
    // '5'. Forty columns end there, so the 0 of the tenth slot needs no special case.
    const char expected = (column - 1) % 8 == 0 ? static_cast<char>('1' + (column - 1) / 8) : ' ';
    EXPECT_EQ(picture_art(display, 8 * (column - 1), 192, 8, 8), glyph_art(expected))
        << "column " << column;
  }
  EXPECT_EQ(picture_art(display, 0, 190, 3, 2), art({"222", "222"})) << "row 24 is untouched";
}

TEST(KeyLine, HidingBlanksRow25Only) {
  {
    Display display(80);
    display.show_key_line();
    display.move_cursor(24, 1);
    display.print_text("ROW 24", false);
    // The colour changes after the key line was drawn in 0x07, so finding 0x81 below shows that
    // hiding blanks with the current colour and not with the one the line was drawn in.
    display.set_text_colour(17);
    display.hide_key_line();
    EXPECT_FALSE(display.key_line_shown());
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(display.cell(25, column), (TextCell{' ', 0x81})) << column;
    }
    EXPECT_EQ(row_text(display, 24), "ROW 24");
  }
  {
    Display display = graphics_display();
    display.fill_box(0, 180, 319, 199, 1);
    display.show_key_line();
    display.hide_key_line();
    // Starts at y 190, so two painted pixel rows of text row 24 stay and the first pixel row of
    // row 25 is blank. The next check follows the right edge down to y 199.
    EXPECT_EQ(picture_art(display, 0, 190, 4, 3), art({"1111", "1111", "...."}));
    EXPECT_EQ(picture_art(display, 316, 191, 4, 9),
              art({"1111", "....", "....", "....", "....", "....", "....", "....", "...."}));
  }
}

// The key line is a lasting state, not just text on row 25: clears and switches draw it again to
// suit the new width, so going from 40 to 80 columns turns five slots into ten.
TEST(KeyLine, StaysThroughClearsAndSwitchesUntilHidden) {
  struct Case {
    const char* name;
    std::function<void(Display&)> call;
    const std::string& line;
  };
  const Case cases[] = {
      {"clear_screen", [](Display& d) { d.clear_screen(); }, kKeyLine40},
      {"a width change to 80", [](Display& d) { d.set_text_width(80); }, kKeyLine80},
      {"graphics and back",
       [](Display& d) {
         // The way back from graphics always lands in 40 columns, hence the short line expected
         // for this case.
         d.set_graphics_screen();
         d.set_text_screen();
       },
       kKeyLine40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display(40);
    display.show_key_line();
    c.call(display);
    EXPECT_TRUE(display.key_line_shown());
    EXPECT_EQ(row_text(display, 25), c.line);
  }
  Display display(40);
  display.show_key_line();
  display.set_graphics_screen();
  // x 8 is column 2, a blank inside the first slot, and x 64 is column 9, where the second slot
  // begins.
  EXPECT_EQ(picture_art(display, 8, 192, 8, 8), glyph_art(' '));
  EXPECT_EQ(picture_art(display, 64, 192, 8, 8), glyph_art('2'));
  display.hide_key_line();
  // Once hidden, the key line must not come back with a clear, so the whole picture has to be
  // colour 0.
  display.clear_screen();
  EXPECT_EQ(count_pixels(display, 0), Display::kPixelWidth * Display::kPixelHeight);
}

// The last steps of the game and the program end, as the services take them:
// the farewell survives only when the start-up mode is the 80-column one.
TEST(ProgramEndSteps, FarewellStaysOnlyInTheSameMode) {
  const std::string farewell = "THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!";
  struct Case {
    int startup_columns;
    bool farewell_stays;
  };
  for (const Case& c : {Case{80, true}, Case{40, false}}) {
    SCOPED_TRACE(c.startup_columns);
    Display display(c.startup_columns);
    display.set_graphics_screen();
    display.set_text_screen();
    display.clear_screen();
    display.set_text_colour(17);
    // The text screen is already current, so this call changes nothing and colour 17 lives on. The
    // width change after it clears the screen but keeps the colour too, which is why the farewell
    // is expected in 0x81.
    display.set_text_screen();
    display.set_text_width(80);
    display.show_key_line();
    display.clear_screen();
    // The 42 characters fit one row of 80 columns. The line end takes the cursor to row 2 and the
    // extra line_end to row 3, the row expected when the farewell stays.
    display.print_text(farewell, true);
    display.line_end();
    // Has to come before the mode switch: a key line still shown would be drawn again on the
    // 40-column screen, and row 25 must end up blank.
    display.hide_key_line();
    // With an 80-column start this mode is already current and nothing happens. With a 40-column
    // start it is a real switch, which clears the farewell and homes the cursor.
    display.switch_to_mode(display.startup_mode());
    display.show_cursor_mark();

    EXPECT_TRUE(display.cursor_visible());
    EXPECT_FALSE(display.key_line_shown());
    EXPECT_EQ(display.width(), c.startup_columns);
    EXPECT_EQ(row_text(display, 25), "");
    if (c.farewell_stays) {
      EXPECT_EQ(row_text(display, 1), farewell);
      EXPECT_EQ(display.cell(1, 1), (TextCell{'T', 0x81}));
      EXPECT_EQ(display.cursor_row(), 3);
    } else {
      EXPECT_EQ(row_text(display, 1), "");
      EXPECT_EQ(display.cursor_row(), 1);
    }
    EXPECT_EQ(display.cursor_column(), 1);
  }
}

TEST(Revision, GoesUpWithEveryVisibleChange) {
  struct Case {
    const char* name;
    std::function<void(Display&)> call;
  };
  const Case cases[] = {
      {"print_text", [](Display& d) { d.print_text("A", false); }},
      {"print_number", [](Display& d) { d.print_number(3, false); }},
      {"line_end", [](Display& d) { d.line_end(); }},
      {"clear_screen", [](Display& d) { d.clear_screen(); }},
      {"show_key_line", [](Display& d) { d.show_key_line(); }},
      {"set_pixel", [](Display& d) { d.set_pixel(1, 1, 1); }},
      {"draw_line", [](Display& d) { d.draw_line(0, 0, 5, 5, 2); }},
      {"fill_box", [](Display& d) { d.fill_box(0, 0, 5, 5, 2); }},
      {"flood_fill", [](Display& d) { d.flood_fill(0, 0, 1); }},
      {"draw_circle", [](Display& d) { d.draw_circle(50, 50, 5, 3); }},
      {"stamp_block", [](Display& d) { d.stamp_block(4, 4, d.capture_block(0, 0, 2, 2)); }},
      {"set_text_screen", [](Display& d) { d.set_text_screen(); }},
      {"show_cursor_mark", [](Display& d) { d.show_cursor_mark(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new graphics display for each case makes set_text_screen a real switch. Calls that only
    // move the cursor, such as line_end on row 1, or only show its mark must raise the revision as
    // well; by how much is left open.
    Display display = graphics_display();
    const std::uint64_t before = display.revision();
    c.call(display);
    EXPECT_GT(display.revision(), before);
  }
}

}  // namespace
}  // namespace display_test
