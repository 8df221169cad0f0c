// Pads as keys: what each button types for the pad's cycle, which cycle
// each pad steers, and the left stick's four presses.
#include "hosts/common/pad_map.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using hosts::common::CycleRole;
using hosts::common::PadMap;
using hosts::common::StickDirections;
using services::Keystroke;

Keystroke ch(char c) {
  return Keystroke::character(static_cast<std::uint8_t>(c));
}

TEST(PadMap, ButtonsTypeTheirCyclesKeysAndEnter) {
  const PadMap pads;
  struct Case {
    const char* button;
    std::optional<Keystroke> cycle1;
    std::optional<Keystroke> cycle2;
    std::optional<Keystroke> no_cycle;
  };
  const Case cases[] = {
      {"dpup", ch('W'), ch('8'), std::nullopt},
      {"dpdown", ch('Z'), ch('2'), std::nullopt},
      {"dpleft", ch('A'), ch('4'), std::nullopt},
      {"dpright", ch('D'), ch('6'), std::nullopt},
      {"leftshoulder", ch('Q'), ch('7'), std::nullopt},
      {"rightshoulder", ch('E'), ch('9'), std::nullopt},
      {"a", ch('\r'), ch('\r'), ch('\r')},
      {"start", ch('\r'), ch('\r'), ch('\r')},
      {"b", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pads.keystroke(c.button, 1), c.cycle1) << c.button;
    EXPECT_EQ(pads.keystroke(c.button, 2), c.cycle2) << c.button;
    EXPECT_EQ(pads.keystroke(c.button, 0), c.no_cycle) << c.button;
  }
}

TEST(PadMap, OverridesGiveAButtonARoleAKeyOrNothing) {
  PadMap pads;
  EXPECT_EQ(pads.override_button("x", "slower"), "");
  EXPECT_EQ(pads.override_button("Y", "Y"), "");
  EXPECT_EQ(pads.override_button("b", "N"), "");
  EXPECT_EQ(pads.override_button("start", "none"), "");
  EXPECT_EQ(pads.keystroke("x", 2), ch('7'));
  EXPECT_EQ(pads.keystroke("y", 1), ch('Y'));
  EXPECT_EQ(pads.keystroke("b", 0), ch('N'));
  EXPECT_EQ(pads.keystroke("start", 1), std::nullopt);
  EXPECT_NE(pads.override_button("trigger", "up"), "");
  EXPECT_NE(pads.override_button("a", "jump"), "");
}

TEST(PadMap, TheFirstPadSteersThePersonsCycleWhenTheComputerPlaysTheOther) {
  struct Case {
    int computer_cycle;       // 0 none, 1, 2, 3 both
    std::vector<int> cycles;  // for pads 0, 1, 2
  };
  const Case cases[] = {
      {0, {1, 2, 0}},
      {1, {2, 0, 0}},
      {2, {1, 0, 0}},
      {3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int pad = 0; pad < 3; ++pad) {
      EXPECT_EQ(hosts::common::cycle_for_pad(pad, c.computer_cycle), c.cycles[pad])
          << "computer " << c.computer_cycle << ", pad " << pad;
    }
  }
}

TEST(StickDirections, APushPressesOnceUntilTheStickComesBackOrTurns) {
  struct Move {
    int x;
    int y;
    std::optional<CycleRole> pressed;
  };
  const std::vector<Move> moves = {
      {1000, -2000, std::nullopt},      // resting near the centre
      {30000, 1000, CycleRole::Right},  // pushed right
      {32767, 0, std::nullopt},         // still right: no repeat
      {12000, 0, std::nullopt},         // easing off, not yet back
      {20000, 0, std::nullopt},         // and out again: still the same push
      {0, 0, std::nullopt},             // back to the centre
      {20000, 0, CycleRole::Right},     // a new push right
      {3000, 25000, CycleRole::Down},   // turned down without the centre
      {-25000, -3000, CycleRole::Left},
      {-2000, -32768, CycleRole::Up},
      {-15000, 5000, std::nullopt},  // under half-way: nothing new
  };
  StickDirections stick;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    EXPECT_EQ(stick.move(moves[i].x, moves[i].y), moves[i].pressed) << "move " << i;
  }
}

}  // namespace
