// The display dump: valid JSON with the fields in their fixed order, the
// graphics picture as digit strings, text screens as rows and attribute
// bytes at their real width.
#include "hosts/common/display_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "services/display.hpp"

namespace {

using hosts::common::display_dump_json;
using nlohmann::json;
using services::Display;

// The keys of the dump's top object in the order its text has them (the
// parsed object itself forgets the order).
std::vector<std::string> keys_in_order(const std::string& text) {
  // Each key is paired with its offset in the text. Pairs compare by offset first, so sorting them
  // restores the written order.
  std::vector<std::pair<std::size_t, std::string>> placed;
  const json dump = json::parse(text);
  for (const auto& item : dump.items()) {
    // The newline, two spaces and closing colon tie the match to a key at the top level of the
    // indented dump, so the same word inside a value is not taken for it. A key laid out otherwise
    // gives npos and sorts last.
    placed.emplace_back(text.find("\n  \"" + item.key() + "\":"), item.key());
  }
  std::sort(placed.begin(), placed.end());
  std::vector<std::string> keys;
  for (const auto& [at, key] : placed) keys.push_back(key);
  return keys;
}

TEST(DisplayDump, GraphicsScreenIsTwoHundredRowsOfColourDigits) {
  // Built with 80 columns on purpose: the graphics screen must still report a width of 40.
  Display display(80);
  display.set_graphics_screen();
  // Both ends of the top row and a spot on the bottom row, so swapped axes or a row cut short
  // would show.
  display.set_pixel(0, 0, 1);
  display.set_pixel(319, 0, 2);
  display.set_pixel(5, 199, 3);
  display.move_cursor(25, 7);
  const std::string text = display_dump_json(display);
  const json dump = json::parse(text);

  EXPECT_EQ(keys_in_order(text), (std::vector<std::string>{"screen", "width", "cursor", "key_line",
                                                           "text_colour", "pixels"}));
  EXPECT_EQ(dump["screen"], "graphics");
  EXPECT_EQ(dump["width"], 40);
  EXPECT_EQ(dump["cursor"], json::array({25, 7}));
  EXPECT_EQ(dump["key_line"], false);
  EXPECT_EQ(dump["text_colour"], json::array({7, 0, false}));
  // These size checks must stop the test: indexing a const json array past its end is undefined,
  // and substr(317) throws on a string shorter than 317.
  ASSERT_EQ(dump["pixels"].size(), 200u);
  const std::string top = dump["pixels"][0];
  const std::string bottom = dump["pixels"][199];
  ASSERT_EQ(top.size(), 320u);
  EXPECT_EQ(top.substr(0, 3), "100");
  // Columns 317 to 319, so the 2 is the very last digit.
  EXPECT_EQ(top.substr(317), "002");
  EXPECT_EQ(bottom.substr(0, 8), "00000300");
  EXPECT_EQ(dump["pixels"][100], std::string(320, '0'));
}

TEST(DisplayDump, TextScreenHasRowsAndAttributesOfItsWidth) {
  struct Case {
    int columns;
  };
  for (const Case c : {Case{40}, Case{80}}) {
    Display display(c.columns);
    // 17 is 16 for blinking plus colour 1, which the dump splits into colour 1, background 0 and
    // true.
    display.set_text_colour(17);  // blinking blue on black
    display.print_text("HI", false);
    display.show_key_line();
    const std::string text = display_dump_json(display);
    const json dump = json::parse(text);

    EXPECT_EQ(keys_in_order(text),
              (std::vector<std::string>{"screen", "width", "cursor", "key_line", "text_colour",
                                        "rows", "attributes"}));
    EXPECT_EQ(dump["screen"], "text");
    EXPECT_EQ(dump["width"], c.columns);
    // Row first, then column, both counted from 1: two letters printed from column 1 leave the
    // cursor at column 3, and showing the key line does not move it.
    EXPECT_EQ(dump["cursor"], json::array({1, 3}));
    EXPECT_EQ(dump["key_line"], true);
    EXPECT_EQ(dump["text_colour"], json::array({1, 0, true}));
    ASSERT_EQ(dump["rows"].size(), 25u);
    ASSERT_EQ(dump["attributes"].size(), 25u);
    for (int row = 0; row < 25; ++row) {
      EXPECT_EQ(dump["rows"][row].get<std::string>().size(), static_cast<std::size_t>(c.columns));
      EXPECT_EQ(dump["attributes"][row].size(), static_cast<std::size_t>(c.columns));
    }
    const std::string first = dump["rows"][0];
    EXPECT_EQ(first.substr(0, 3), "HI ");
    // Blinking is 16 in the colour number but 128 in the attribute byte, so 17 becomes 129.
    EXPECT_EQ(dump["attributes"][0][0], 128 + 1);  // blink, black, blue
    EXPECT_EQ(dump["attributes"][0][2], 7);        // untouched: grey on black
    const std::string key_line = dump["rows"][24];
    // The key line fills the last row, index 24, and its second label starts eight columns after
    // the first at either width.
    EXPECT_EQ(key_line.substr(0, 9), "1       2");
  }
}

}  // namespace
