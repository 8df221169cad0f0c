// Word wrapping: breaks only at blanks, as many words on a line as fit, a
// word longer than the line alone on its own, runs of blanks as one, and
// the later lines' indent counted in the width.
#include "hosts/common/word_wrap.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using hosts::common::wrap_words;

struct WrapCase {
  const char* name;
  std::string text;
  std::size_t columns;
  std::size_t later_indent;
  std::vector<std::string> lines;
};

void PrintTo(const WrapCase& c, std::ostream* out) {
  *out << c.name;
}

class WrapWords : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapWords, BreaksAtBlanksWithinTheWidth) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(wrap_words(c.text, c.columns, c.later_indent), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapWords,
    ::testing::Values(
        WrapCase{"FitsOnOneLine", "red and blue", 12, 0, {"red and blue"}},
        WrapCase{"BreaksAtTheLastBlankThatFits", "red and blue", 11, 0, {"red and", "blue"}},
        WrapCase{"OneWordALine", "red and blue", 4, 0, {"red", "and", "blue"}},
        WrapCase{
            "WordLongerThanTheLineStandsAlone", "a lightcycle b", 5, 0, {"a", "lightcycle", "b"}},
        WrapCase{"WordExactlyTheWidth", "abcde fg", 5, 0, {"abcde", "fg"}},
        WrapCase{"EmptyTextHasNoLines", "", 10, 0, {}},
        WrapCase{"OnlyBlanksHaveNoLines", "   ", 10, 0, {}},
        WrapCase{"RunsOfBlanksCountAsOne", "  red   and  blue  ", 7, 0, {"red and", "blue"}},
        WrapCase{"LaterLinesIndentedWithinTheWidth",
                 "one two three four",
                 9,
                 2,
                 {"one two", "  three", "  four"}},
        WrapCase{"IndentNeverStandsAlone", "ab abcdefgh", 5, 2, {"ab", "  abcdefgh"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

}  // namespace
