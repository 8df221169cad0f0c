// The writing rules of print_text and print_number on both screens: the fit
// rule, wrapping at the last column, line ends and scrolling at rows 24 and
// 25, number texts, text colours, and glyph placement on the graphics screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_fixtures.hpp"
#include "services/service_error.hpp"

namespace display_test {
namespace {

using services::Display;
using services::DisplayMode;
using services::Screen;

TEST(DisplayStart, StartsOnABlankTextScreenOfTheStartUpWidth) {
  struct Case {
    int columns;
    DisplayMode mode;
  };
  // The start-up width alone decides the mode, and startup_mode records the same value for a later
  // return to it.
  for (const Case& c : {Case{40, DisplayMode::Text40}, Case{80, DisplayMode::Text80}}) {
    SCOPED_TRACE(c.columns);
    const Display display(c.columns);
    EXPECT_EQ(display.screen(), Screen::Text);
    EXPECT_EQ(display.width(), c.columns);
    EXPECT_EQ(display.mode(), c.mode);
    EXPECT_EQ(display.startup_mode(), c.mode);
    EXPECT_EQ(display.cursor_row(), 1);
    EXPECT_EQ(display.cursor_column(), 1);
    EXPECT_EQ(display.text_colour(), (services::TextColour{7, 0, false}));
    EXPECT_FALSE(display.key_line_shown());
    EXPECT_FALSE(display.cursor_visible());
    for (int row = 1; row <= Display::kRows; ++row) {
      for (int column = 1; column <= c.columns; ++column) {
        // Foreground 7 on background 0 without blinking is stored as attribute 0x07, in blank
        // cells as well as written ones.
        ASSERT_EQ(display.cell(row, column), (services::TextCell{' ', 0x07}))
            << "row " << row << " column " << column;
      }
    }
  }
}

TEST(DisplayStart, RefusesAStartUpWidthOtherThan40Or80) {
  // 60 lies between the two accepted widths, so a mere range check from 40 to 80 would not pass
  // here.
  EXPECT_THROW(Display(60), services::ServiceError);
}

TEST(NumberText, IsSignDigitsAndOneBlank) {
  struct Case {
    int value;
    std::string text;
  };
  // Zero and positive numbers get a blank in the place of the sign, so 9 takes three columns and
  // 10 takes four. The last two values are the limits of a signed 16-bit number.
  const Case cases[] = {
      {0, " 0 "}, {9, " 9 "}, {10, " 10 "}, {-5, "-5 "}, {32767, " 32767 "}, {-32768, "-32768 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Display display(80);
    display.move_cursor(3, 1);
    // The brackets make the blanks around the number visible. Without the closing one, row_text
    // would drop the trailing blank and a missing one would go unnoticed.
    display.print_text("[", false);
    display.print_number(c.value, false);
    display.print_text("]", false);
    EXPECT_EQ(row_text(display, 3), "[" + c.text + "]");
    // The opening bracket takes column 1, the number the next n columns and the closing bracket
    // one more, which leaves the cursor at n + 3. For 0 the text is three long and the cursor
    // stands at column 6.
    EXPECT_EQ(display.cursor_column(), static_cast<int>(c.text.size()) + 3);
  }
}

// Where a text lands depends on the cursor: a text that does not fit the rest
// of its row starts on the next one, except at column 1, where it wraps.
TEST(WritingRules, FitRuleWrapAndLineEnd) {
  const std::string forty(40, 'X');
  struct Case {
    const char* name;
    int row;
    int column;
    // Chooses between value and text; the field that is not chosen holds a filler and is not read.
    bool is_number;
    std::string text;
    int value;
    bool end_line;
    // Written as row_text returns them, without blanks at the end, so the number 10 appears as "
    // 10" although four columns were written. The cursor column shows the fourth.
    std::vector<std::string> rows_1_to_5;
    int cursor_row;
    int cursor_column;
  };
  // From column 38 three columns are left. " 9 " fills them and the cursor moves on to row 2,
  // column 1; " 10 " needs four, so it starts on row 2 and ends with the cursor at column 5. The
  // 45-character text wraps after 40 and leaves the cursor at column 6.
  const Case cases[] = {
      {"a number fits the last three columns",
       1,
       38,
       true,
       "",
       9,
       false,
       {"                                      9", "", "", "", ""},
       2,
       1},
      {"a number one wider moves to the next row",
       1,
       38,
       true,
       "",
       10,
       false,
       {"", " 10", "", "", ""},
       2,
       5},
      {"a text that fits exactly stays on its row",
       1,
       38,
       false,
       "ABC",
       0,
       false,
       {"                                     ABC", "", "", "", ""},
       2,
       1},
      {"a text one too long moves to the next row",
       1,
       38,
       false,
       "ABCD",
       0,
       false,
       {"", "ABCD", "", "", ""},
       2,
       5},
      {"a long text at column 1 wraps",
       1,
       1,
       false,
       forty + "12345",
       0,
       false,
       {forty, "12345", "", "", ""},
       2,
       6},
      {"a long text away from column 1 starts a row first, then wraps",
       3,
       2,
       false,
       forty + "12345",
       0,
       false,
       {"", "", "", forty, "12345"},
       5,
       6},
      {"a full row without a line end leaves the cursor on the next row",
       1,
       1,
       false,
       forty,
       0,
       false,
       {forty, "", "", "", ""},
       2,
       1},
      {"a full row with a line end leaves a blank row after it",
       1,
       1,
       false,
       forty,
       0,
       true,
       {forty, "", "", "", ""},
       3,
       1},
      {"an empty text with a line end only moves the cursor",
       4,
       7,
       false,
       "",
       0,
       true,
       {"", "", "", "", ""},
       5,
       1},
      {"an empty text without a line end changes nothing",
       4,
       7,
       false,
       "",
       0,
       false,
       {"", "", "", "", ""},
       4,
       7},
      {"a number with a line end", 2, 5, true, "", 7, true, {"", "     7", "", "", ""}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display(40);
    display.move_cursor(c.row, c.column);
    if (c.is_number) {
      display.print_number(c.value, c.end_line);
    } else {
      display.print_text(c.text, c.end_line);
    }
    for (int row = 1; row <= 5; ++row) {
      EXPECT_EQ(row_text(display, row), c.rows_1_to_5[static_cast<std::size_t>(row - 1)])
          << "row " << row;
    }
    // Writing column 40 moves the cursor to the next row at once, not with the next character.
    // That is why a full row with a line end finishes on row 3: one step comes from the last
    // column and one from the line end.
    EXPECT_EQ(display.cursor_row(), c.cursor_row);
    EXPECT_EQ(display.cursor_column(), c.cursor_column);
  }
}

// Fills every row of a 40-column text screen with its own label "R<row>".
Display labelled_text_screen() {
  Display display(40);
  for (int row = 1; row <= Display::kRows; ++row) {
    display.move_cursor(row, 1);
    // Written without a line end, because on rows 24 and 25 that would scroll the labels already
    // in place. Labels are at most three characters long, so they don't reach the last column
    // either.
    display.print_text("R" + std::to_string(row), false);
  }
  return display;
}

// Leaving row 24 or 25 scrolls rows 1 to 24 up by one and puts the cursor on row 24, even when it
// came from row 25. Filling the last column must act just like a line end.
TEST(WritingRules, LineEndsScrollFromRows24And25ButRow25NeverMoves) {
  struct Case {
    const char* name;
    int row;
    int column;
    bool by_writing;  // write into the last column instead of a bare line end
    bool scrolls;
    int cursor_row;
  };
  const Case cases[] = {
      {"line end on row 23", 23, 5, false, false, 24},
      {"line end on row 24", 24, 5, false, true, 24},
      {"line end on row 25", 25, 5, false, true, 24},
      {"writing the last column of row 23", 23, 40, true, false, 24},
      {"writing the last column of row 24", 24, 40, true, true, 24},
      {"writing the last column of row 25", 25, 40, true, true, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display = labelled_text_screen();
    display.move_cursor(c.row, c.column);
    if (c.by_writing) {
      display.print_text("*", false);
    } else {
      display.line_end();
    }
    EXPECT_EQ(display.cursor_row(), c.cursor_row);
    EXPECT_EQ(display.cursor_column(), 1);
    // The label of the row that held the star grows it, whether it moved up
    // or not; only rows 1 to 24 ever move.
    auto expected_label = [&](int source_row) {
      std::string label = "R" + std::to_string(source_row);
      if (c.by_writing && source_row == c.row) {
        // Pads the label to 39 characters so that the star lands in column 40: "R24" gets 36
        // blanks and then the star.
        label += std::string(static_cast<std::size_t>(39 - label.size()), ' ') + "*";
      }
      return label;
    };
    for (int row = 1; row <= 23; ++row) {
      // After a scroll, row r shows what row r + 1 held, so row 23 shows the label of row 24, with
      // the star if it was written there.
      EXPECT_EQ(row_text(display, row), expected_label(c.scrolls ? row + 1 : row)) << "row " << row;
    }
    EXPECT_EQ(row_text(display, 24), c.scrolls ? "" : expected_label(24));
    // Row 25 keeps its own label in every case, and a star written there stays with it although
    // the rows above have moved.
    EXPECT_EQ(row_text(display, 25), expected_label(25));
  }
}

TEST(WritingRules, ScrolledInRowTakesTheTextColour) {
  Display display = labelled_text_screen();
  // Set after the labels were written in 0x07, so the blank row that scrolls in can be told from
  // the rows that only moved.
  display.set_text_colour(17);
  display.move_cursor(24, 1);
  display.line_end();
  for (int column = 1; column <= 40; ++column) {
    EXPECT_EQ(display.cell(24, column), (services::TextCell{' ', 0x81})) << column;
  }
  // Rows that moved keep the colour they were written in.
  EXPECT_EQ(display.cell(23, 1), (services::TextCell{'R', 0x07}));
}

TEST(WritingRules, GraphicsScreenScrollsPixelRowsAndBlanksRow24ToColour0) {
  Display display = graphics_display();
  // Each text row r gets its own colour (r mod 3) + 1 in all its pixels.
  for (int row = 1; row <= Display::kRows; ++row) {
    // Text row r covers y 8(r - 1) to 8r - 1, so row 25 is y 192 to 199. The colours run from 1 to
    // 3, which keeps them apart from the blanked colour 0 and makes neighbouring rows differ.
    display.fill_box(0, 8 * (row - 1), 319, 8 * row - 1, row % 3 + 1);
  }
  display.move_cursor(25, 1);
  display.line_end();
  for (int row = 1; row <= Display::kRows; ++row) {
    // Rows 1 to 23 take the colour of the row below them, row 24 is blank and row 25 keeps its
    // own. Row 1, painted 2, must now show the 3 of row 2, and row 25 still shows 2.
    const int expected = row == 24 ? 0 : (row <= 23 ? (row + 1) % 3 + 1 : row % 3 + 1);
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
      EXPECT_EQ(display.pixel(0, y), expected) << "y " << y;
      EXPECT_EQ(display.pixel(319, y), expected) << "y " << y;
    }
  }
  EXPECT_EQ(display.cursor_row(), 24);
  EXPECT_EQ(display.cursor_column(), 1);
}

TEST(TextColour, ColoursTheCellsWrittenAndBlankedAfterIt) {
  struct Case {
    int colour;
    int foreground;
    bool blink;
    std::uint8_t attribute;
  };
  // Colours from 16 up mean the foreground less 16 with blinking, which sets the top bit of the
  // attribute: 31 becomes foreground 15 and 0x8F.
  const Case cases[] = {
      {0, 0, false, 0x00}, {7, 7, false, 0x07}, {15, 15, false, 0x0F},
      {16, 0, true, 0x80}, {17, 1, true, 0x81}, {31, 15, true, 0x8F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    Display display(40);
    display.print_text("A", false);
    display.set_text_colour(c.colour);
    EXPECT_EQ(display.text_colour(), (services::TextColour{c.foreground, 0, c.blink}));
    EXPECT_EQ(display.cell(1, 1).attribute, 0x07) << "already written cells keep theirs";
    display.print_text("B", false);
    EXPECT_EQ(display.cell(1, 2), (services::TextCell{'B', c.attribute}));
    display.clear_screen();
    EXPECT_EQ(display.cell(1, 1), (services::TextCell{' ', c.attribute}));
    // The far corner is checked along with the first cell, so a clear that stops early or fills
    // only part of the screen in the new colour is noticed.
    EXPECT_EQ(display.cell(25, 40), (services::TextCell{' ', c.attribute}));
  }
}

TEST(MoveCursor, RowsAndColumnsFollowTheKeyLineAndWidth) {
  struct Case {
    const char* name;
    int columns;
    bool key_line;
    int row;
    int column;
    bool accepted;
  };
  // The width sets the last column and the key line sets the last row: 25 while it is hidden, 24
  // while it is shown. Rows and columns count from 1, so column 0 is refused.
  const Case cases[] = {
      {"row 25 while the key line is hidden", 40, false, 25, 1, true},
      {"row 25 while the key line is shown", 40, true, 25, 1, false},
      {"row 24 while the key line is shown", 40, true, 24, 40, true},
      {"column 80 at 80 columns", 80, false, 1, 80, true},
      {"column 41 at 40 columns", 40, false, 1, 41, false},
      {"row 26", 80, false, 26, 1, false},
      {"column 0", 80, false, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display(c.columns);
    if (c.key_line) display.show_key_line();
    // A known starting position, so that a refused move can be seen to leave both the row and the
    // column as they were.
    display.move_cursor(3, 4);
    if (c.accepted) {
      display.move_cursor(c.row, c.column);
      EXPECT_EQ(display.cursor_row(), c.row);
      EXPECT_EQ(display.cursor_column(), c.column);
    } else {
      EXPECT_THROW(display.move_cursor(c.row, c.column), services::ServiceError);
      EXPECT_EQ(display.cursor_row(), 3);
      EXPECT_EQ(display.cursor_column(), 4);
    }
  }
}

TEST(GraphicsText, GlyphOverwritesItsWholeCellInColour3) {
  // A glyph with no left-right symmetry, so a mirrored drawing shows.
  const std::string expected_glyph = glyph_art('F');
  // If glyph_art gave an empty shape for F, the comparison below could pass with nothing drawn, so
  // the test stops here unless some pixel is set.
  ASSERT_NE(expected_glyph.find('3'), std::string::npos);

  Display display = graphics_display();
  // Row 3, column 5 is x 32..39, y 16..23. Its cell and the ring of pixels
  // around it are painted first: colour 3 inside, colour 2 around.
  display.fill_box(31, 15, 40, 24, 2);
  // With the cell solid in colour 3, drawing only the set pixels of the glyph would leave it
  // solid. The comparison passes only if the other pixels are written as background.
  display.fill_box(32, 16, 39, 23, 3);
  display.set_text_colour(17);  // accepted, but no effect on glyphs
  display.move_cursor(3, 5);
  display.print_text("F", false);

  EXPECT_EQ(picture_art(display, 32, 16, 8, 8), expected_glyph);
  EXPECT_EQ(picture_art(display, 31, 15, 10, 1), art({"2222222222"}));
  EXPECT_EQ(picture_art(display, 31, 24, 10, 1), art({"2222222222"}));
  // The sides of the ring, at x 31 and x 40, complete the check that the glyph stays inside its
  // eight by eight pixels.
  for (int y = 16; y < 24; ++y) {
    EXPECT_EQ(display.pixel(31, y), 2);
    EXPECT_EQ(display.pixel(40, y), 2);
  }
  EXPECT_EQ(display.cursor_column(), 6);
}

TEST(GraphicsText, RowOf40CellsCoversTheScreenWidth) {
  Display display = graphics_display();
  // Exactly one row long, so it stays on row 1 and the cursor wraps to row 2. The last glyph
  // begins at x 8 * 39 = 312 and ends at the screen edge, x 319.
  display.print_text(std::string(40, 'W'), false);
  for (int column = 1; column <= 40; ++column) {
    EXPECT_EQ(picture_art(display, 8 * (column - 1), 0, 8, 8), glyph_art('W')) << column;
  }
  EXPECT_EQ(display.cursor_row(), 2);
  EXPECT_EQ(display.cursor_column(), 1);
}

}  // namespace
}  // namespace display_test
