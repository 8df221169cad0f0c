// The shape rules every glyph of the 8x8 font must keep so the game's texts
// line up and read well: which cells are blank, which rows and columns the
// letters may use, and that no two characters can be mistaken for each other.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "services/font8x8.hpp"

namespace services {
namespace {

constexpr unsigned char kFirstPrintable = 0x21;  // '!': space is printable but blank
constexpr unsigned char kLastPrintable = 0x7E;   // '~'

bool has_ink(const Glyph& glyph) {
  for (std::uint8_t row : glyph) {
    if (row != 0) return true;
  }
  return false;
}

// Column 0 is the leftmost pixel, which the font keeps in bit 7.
bool ink_at(const Glyph& glyph, int row, int column) {
  return (glyph[row] >> (7 - column) & 1) != 0;
}

bool column_has_ink(const Glyph& glyph, int column) {
  for (int row = 0; row < 8; ++row) {
    if (ink_at(glyph, row, column)) return true;
  }
  return false;
}

// The glyph as eight lines of 'X' and '.', so a failure shows the drawing.
std::string picture(const Glyph& glyph) {
  std::string text;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) text += ink_at(glyph, row, column) ? 'X' : '.';
    text += '\n';
  }
  return text;
}

std::string shown(unsigned char code) {
  return "'" + std::string(1, static_cast<char>(code)) + "' (" + std::to_string(code) + ")\n" +
         picture(glyph_for(code));
}

TEST(Font, EveryPrintableCharacterButSpaceHasInk) {
  for (unsigned code = kFirstPrintable; code <= kLastPrintable; ++code) {
    EXPECT_TRUE(has_ink(glyph_for(static_cast<unsigned char>(code)))) << "code " << code;
  }
}

TEST(Font, SpaceAndCodesOutsidePrintableAsciiAreBlank) {
  for (unsigned code = 0; code <= 255; ++code) {
    if (code >= kFirstPrintable && code <= kLastPrintable) continue;
    EXPECT_FALSE(has_ink(glyph_for(static_cast<unsigned char>(code))))
        << shown(static_cast<unsigned char>(code));
  }
}

TEST(Font, NoTwoPrintableCharactersLookAlike) {
  for (unsigned first = kFirstPrintable; first <= kLastPrintable; ++first) {
    for (unsigned second = first + 1; second <= kLastPrintable; ++second) {
      const auto a = static_cast<unsigned char>(first);
      const auto b = static_cast<unsigned char>(second);
      EXPECT_NE(glyph_for(a), glyph_for(b)) << shown(a) << shown(b);
    }
  }
}

// Capitals and digits stand seven rows tall on rows 0..6, so a line of them
// fills its cells from the top and the row below stays free as line spacing.
TEST(Font, CapitalsAndDigitsUseRowsZeroToSixOnly) {
  for (std::string_view set :
       {std::string_view{"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, std::string_view{"0123456789"}}) {
    for (char character : set) {
      const auto code = static_cast<unsigned char>(character);
      const Glyph& glyph = glyph_for(code);
      EXPECT_NE(glyph[0], 0) << "no ink on the top row\n" << shown(code);
      EXPECT_NE(glyph[6], 0) << "no ink on the baseline row\n" << shown(code);
      EXPECT_EQ(glyph[7], 0) << "ink below the baseline\n" << shown(code);
    }
  }
}

// Only the letters that hang below the line reach row 7; a letter that does
// not, or one that does by mistake, sits visibly out of line in lower case text.
TEST(Font, OnlyDescendersReachTheBottomRow) {
  constexpr std::string_view kDescenders = "gjpqy";
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const auto code = static_cast<unsigned char>(letter);
    const bool descends = kDescenders.find(letter) != std::string_view::npos;
    EXPECT_EQ(glyph_for(code)[7] != 0, descends) << shown(code);
  }
}

// The rightmost column is the gap between neighbouring cells; letters and
// digits keep it empty so "CYCLES" or "12" never run together.
TEST(Font, LettersAndDigitsLeaveTheRightmostColumnEmpty) {
  for (std::string_view set :
       {std::string_view{"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        std::string_view{"abcdefghijklmnopqrstuvwxyz"}, std::string_view{"0123456789"}}) {
    for (char character : set) {
      const auto code = static_cast<unsigned char>(character);
      EXPECT_FALSE(column_has_ink(glyph_for(code), 7)) << shown(code);
      EXPECT_TRUE(column_has_ink(glyph_for(code), 0) || column_has_ink(glyph_for(code), 1))
          << "drawn too far right for its cell\n"
          << shown(code);
    }
  }
}

// The game quotes its title as `VOXA ZEPRA CYCLES'. The two marks must lean
// towards the text they enclose, the grave accent down to the right and the
// apostrophe down to the left, or the quotation reads as two stray ticks.
struct QuoteLean {
  const char* name;
  char mark;
  int lean;  // +1: the lowest ink lies right of the highest; -1: left of it
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const QuoteLean& quote, std::ostream* out) {
  *out << quote.name;
}

class FontQuoteMark : public ::testing::TestWithParam<QuoteLean> {};

TEST_P(FontQuoteMark, LeansTowardsTheQuotedText) {
  const auto code = static_cast<unsigned char>(GetParam().mark);
  const Glyph& glyph = glyph_for(code);
  int top_row = -1;
  int bottom_row = -1;
  for (int row = 0; row < 8; ++row) {
    if (glyph[row] == 0) continue;
    if (top_row < 0) top_row = row;
    bottom_row = row;
  }
  ASSERT_GE(top_row, 0) << shown(code);
  EXPECT_LE(bottom_row, 3) << "a quote mark belongs at the top of the cell\n" << shown(code);
  // Compares the mean ink column of the two rows, cross-multiplied so the
  // sums stay whole numbers.
  auto weighted_column = [&glyph](int row, int& count) {
    int sum = 0;
    count = 0;
    for (int column = 0; column < 8; ++column) {
      if (!ink_at(glyph, row, column)) continue;
      sum += column;
      ++count;
    }
    return sum;
  };
  int top_count = 0;
  int bottom_count = 0;
  const int top_sum = weighted_column(top_row, top_count);
  const int bottom_sum = weighted_column(bottom_row, bottom_count);
  const int shift = bottom_sum * top_count - top_sum * bottom_count;
  EXPECT_GT(shift * GetParam().lean, 0) << shown(code);
}

INSTANTIATE_TEST_SUITE_P(Font, FontQuoteMark,
                         ::testing::Values(QuoteLean{"GraveAccent", '`', +1},
                                           QuoteLean{"Apostrophe", '\'', -1}),
                         [](const ::testing::TestParamInfo<QuoteLean>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace services
