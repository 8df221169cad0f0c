// Match codes: how they are shown and what a person may type for them.
#include "relay/match_code.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using relay::MatchCode;
using relay::read_match_code;

TEST(MatchCode, IsShownAsTwoGroupsOfFourFromTheAlphabet) {
  EXPECT_EQ(relay::shown(MatchCode{0}), "AAAA-AAAA");
  EXPECT_EQ(relay::shown(MatchCode{(std::uint64_t{1} << 40) - 1}), "9999-9999");
  // The first character holds the highest five bits.
  EXPECT_EQ(relay::shown(MatchCode{std::uint64_t{1} << 35}), "BAAA-AAAA");
  EXPECT_EQ(relay::shown(MatchCode{33}), "AAAA-AABB");
}

TEST(MatchCode, IsReadInAnyCaseWithOrWithoutTheDash) {
  const MatchCode code{0x12'3456'789a};
  const std::string text = relay::shown(code);
  std::string bare = text;
  bare.erase(4, 1);
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& typed :
       {text, bare, lower, " " + text + "\t", std::string("aBcD-eFgH")}) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(read_match_code(typed).has_value());
  }
  EXPECT_EQ(read_match_code(bare), code);
  EXPECT_EQ(read_match_code(lower), code);
}

TEST(MatchCode, RefusesWhatIsNoCode) {
  for (const char* typed :
       {"", "ABCD-EFG", "ABCDEFGHJ", "ABC-DEFGH", "ABCD--EFGH", "ABCDE-FGH", "ABCD-EFGI",
        "ABCD-EFGO", "ABCD-EFG0", "ABCD-EFG1", "ABCD EFGH", "ABCD-EFG#"}) {
    SCOPED_TRACE(typed);
    EXPECT_FALSE(read_match_code(typed).has_value());
  }
}

TEST(MatchCode, RandomCodesHaveFortyBitsAndReadBack) {
  std::set<std::uint64_t> seen;
  std::uint64_t any_bits = 0;
  for (int i = 0; i < 200; ++i) {
    const MatchCode code = relay::random_match_code();
    EXPECT_EQ(code.bits >> 40, 0u);
    EXPECT_EQ(read_match_code(relay::shown(code)), code);
    any_bits |= code.bits;
    seen.insert(code.bits);
  }
  // 200 draws of 40 bits: a repeat, or a bit never set, means a broken source.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(any_bits, (std::uint64_t{1} << 40) - 1);
}

}  // namespace
