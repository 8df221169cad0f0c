// The numbers page.js hands over (toFixed text) read as strtod reads them.
#include "hosts/web/page_numbers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

using hosts::web::page_number;

TEST(PageNumber, ReadsWhatToFixedWritesAsStrtodDoes) {
  for (const char* text : {"0", "12", "0.5", "320.0", "199.9", "0.123456", "1.000000", "7.", ".25",
                           "123456789.012345"}) {
    ASSERT_TRUE(page_number(text).has_value()) << text;
    EXPECT_EQ(*page_number(text), std::strtod(text, nullptr)) << text;
  }
  // Every place on the timeline, as toFixed(6) spells it.
  std::mt19937 random(7);
  for (int round = 0; round < 20'000; ++round) {
    const std::string text = "0." + std::to_string(1'000'000 + random() % 1'000'000).substr(1);
    ASSERT_EQ(page_number(text), std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(PageNumber, RefusesAnythingElse) {
  for (const char* text : {"", ".", "1.2.3", "-1", "+1", "1e5", " 1", "1 ", "nan", "inf", "0x10",
                           "1234567890123456"}) {
    EXPECT_FALSE(page_number(text).has_value()) << text;
  }
}

}  // namespace
