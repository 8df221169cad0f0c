// The page writes a trace's doubles without to_chars: its text must be
// to_chars' own, for every double, or a page's trace would not be the
// desktop's.
#include "hosts/common/shortest_decimal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

using hosts::common::shortest_decimal;

std::string to_chars_text(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(error, std::errc{});
  return std::string(buffer, end);
}

TEST(ShortestDecimal, WritesTheFewestDigitsThatReadBack) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.5, "0.5"},
      {255.0, "255"},
      {-2.75, "-2.75"},
      {0.1, "0.1"},
      {2814644.0 / 16777216.0, "0.16776585578918457"},
      {1e15, "1e+15"},
      {1234567890123456.0, "1234567890123456"},
      {1e-5, "1e-05"},
      {1.5e-5, "1.5e-05"},
      {0.0001, "1e-04"},
      {0.0025, "0.0025"},
      {1e100, "1e+100"},
      // A whole number past 2^53 is written out exactly, not with zeros.
      {1428547813435902208.0, "1428547813435902208"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortest_decimal(c.value), c.text) << c.text;
    EXPECT_EQ(shortest_decimal(c.value), to_chars_text(c.value)) << c.text;
  }
}

TEST(ShortestDecimal, AgreesWithToCharsOnEveryKindOfDouble) {
  // Any bit pattern (every exponent, subnormals, both signs), the floats
  // the machine's random numbers are, and fractions like a tone's length.
  std::mt19937_64 random(20261225);
  for (int round = 0; round < 30'000; ++round) {
    const double any = std::bit_cast<double>(random());
    if (std::isfinite(any)) {
      ASSERT_EQ(shortest_decimal(any), to_chars_text(any)) << any;
    }
    const double unit = static_cast<float>(random() >> 40) / 16777216.0f;
    ASSERT_EQ(shortest_decimal(unit), to_chars_text(unit)) << unit;
    const double ticks = static_cast<double>(random() % 100'000) / 64.0;
    ASSERT_EQ(shortest_decimal(ticks), to_chars_text(ticks)) << ticks;
  }
  // Powers of two and ten, and their neighbours, where the digits' borders
  // are uneven.
  for (int power = -1074; power <= 1023; ++power) {
    const double two = std::ldexp(1.0, power);
    for (const double value : {two, std::nextafter(two, 0.0), std::nextafter(two, 2 * two)}) {
      if (std::isfinite(value)) {
        ASSERT_EQ(shortest_decimal(value), to_chars_text(value)) << value;
      }
    }
  }
  for (int power = -323; power <= 308; ++power) {
    const double ten = std::pow(10.0, power);
    ASSERT_EQ(shortest_decimal(ten), to_chars_text(ten)) << ten;
  }
}

}  // namespace
