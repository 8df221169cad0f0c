// The type-ahead and the break note as the game's polls see them.
#include <gtest/gtest.h>

#include "services/keyboard.hpp"

namespace services {
namespace {

// The letter case of a keystroke survives the queue, so 'W' and 'w' come back as different
// strings.
TEST(Keyboard, PollReturnsKeysOldestFirstThenEmpty) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.poll(), "");
  keyboard.type(Keystroke::character('W'));
  keyboard.type(Keystroke::character('w'));
  keyboard.type(Keystroke::extended(72));
  EXPECT_EQ(keyboard.poll(), "W");
  EXPECT_EQ(keyboard.poll(), "w");
  // An extended key polls as a zero byte followed by its code, here 72, which is 'H'. The length 2
  // has to be given, because a bare literal would end at the zero byte and compare as an empty
  // string.
  EXPECT_EQ(keyboard.poll(), std::string("\0H", 2));
  EXPECT_EQ(keyboard.poll(), "");
}

// The loop types 'a' to 'o', so a 'z' among the polled keys could only be the sixteenth, refused
// one.
TEST(Keyboard, TypeAheadHoldsFifteenAndDropsTheRest) {
  Keyboard keyboard;
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(keyboard.type(Keystroke::character(static_cast<std::uint8_t>('a' + i))));
  }
  EXPECT_FALSE(keyboard.type(Keystroke::character('z')));
  EXPECT_EQ(keyboard.waiting(), 15u);
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(keyboard.poll(), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(keyboard.poll(), "") << "the dropped key must not appear later";
  // Once there is room again, keys are taken once more.
  EXPECT_TRUE(keyboard.type(Keystroke::character('z')));
  EXPECT_EQ(keyboard.poll(), "z");
}

TEST(Keyboard, BreakNoteComesFirstAsCodeThreeAndOnlyOnce) {
  Keyboard keyboard;
  keyboard.type(Keystroke::character('D'));
  keyboard.set_break_note();
  // The note was set after 'D' was typed and still overtakes it. Taking the note clears it, so the
  // next poll goes on with the typed keys.
  EXPECT_EQ(keyboard.poll(), "\x03");
  EXPECT_FALSE(keyboard.break_note());
  EXPECT_EQ(keyboard.poll(), "D");
  EXPECT_EQ(keyboard.poll(), "");
}

TEST(Keyboard, KeyStringForms) {
  struct Case {
    Keystroke keystroke;
    std::string expected;
  };
  const Case cases[] = {
      {Keystroke::character('8'), "8"},
      {Keystroke::character(13), "\r"},
      {Keystroke::character(27), "\x1b"},
      {Keystroke::extended(59), std::string("\0;", 2)},  // F1
      {Keystroke::extended(0), std::string(2, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.keystroke.key_string(), c.expected);
}

}  // namespace
}  // namespace services
