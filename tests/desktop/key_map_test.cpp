// The key map: the presets type the game's key strings from the keys they
// name, overrides change single keys, and the map knows which lock keys
// each player still needs.
#include "hosts/common/key_map.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using hosts::common::CycleRole;
using hosts::common::KeyMap;
using hosts::common::LockNeeds;
using services::Keystroke;

// Goes through an unsigned byte because char may be signed.
Keystroke ch(char c) {
  return Keystroke::character(static_cast<std::uint8_t>(c));
}

TEST(KeyMap, ClassicMapsNoKeyAndArrowsPutsPlayerTwoOnTheArrowKeys) {
  const KeyMap classic = *KeyMap::preset("classic");
  const KeyMap arrows = *KeyMap::preset("arrows");
  struct Case {
    const char* key;
    std::optional<Keystroke> arrows;
  };
  // The first six keys type player 2's digits. No value means that the map leaves the key alone:
  // KP8 stays unmapped even with the arrows preset, since it types its own 8 when NumLock is on.
  const Case cases[] = {
      {"Up", ch('8')},
      {"Down", ch('2')},
      {"Left", ch('4')},
      {"Right", ch('6')},
      {"RightCtrl", ch('7')},
      {"RightShift", ch('9')},
      {"LeftCtrl", std::nullopt},
      {"W", std::nullopt},
      {"KP8", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classic.mapped(c.key), std::nullopt) << c.key;
    EXPECT_EQ(arrows.mapped(c.key), c.arrows) << c.key;
  }
  // An unknown name gives an empty optional, so only a known preset may be dereferenced as above.
  EXPECT_FALSE(KeyMap::preset("wasd").has_value());
}

TEST(KeyMap, OverridesChangeOneKeyOrGiveItBack) {
  KeyMap map = *KeyMap::preset("arrows");
  // An empty string means that the override was taken; otherwise the text returned is the problem.
  // Key names match without regard to case, so "space" is found again as "Space".
  EXPECT_EQ(map.override_key("space", "W"), "");
  EXPECT_EQ(map.override_key("KP5", "ext:72"), "");
  EXPECT_EQ(map.override_key("up", "none"), "");
  EXPECT_EQ(map.mapped("Space"), ch('W'));
  EXPECT_EQ(map.mapped("KP5"), Keystroke::extended(72));
  EXPECT_EQ(map.mapped("Up"), std::nullopt) << "'none' gives the key its own keystroke";
  EXPECT_EQ(map.mapped("Down"), ch('2')) << "the rest of the preset stays";

  // A refusal can come from either side: a key the map cannot name, or a spelling that is no
  // keystroke.
  EXPECT_NE(map.override_key("Hyper", "W"), "");
  EXPECT_NE(map.override_key("Up", "Break"), "") << "the break key is not a keystroke";
  EXPECT_NE(map.override_key("Up", ""), "");
}

TEST(KeyMap, LockNeedsFollowWhichKeysTypeAsThePcWould) {
  struct Case {
    const char* name;
    const char* preset;
    std::vector<std::pair<const char*, const char*>> overrides;
    // One pair for each player, CapsLock first and NumLock second, then whether the answers R, B,
    // Y and N still need CapsLock.
    LockNeeds needs;
  };
  // A lock is needed as long as one key in the group depends on it. In the last case only Up is
  // given back, which leaves player 2's up to the digit 8 and the keypad, so NumLock is needed
  // again although the other five keys are still mapped.
  const Case cases[] = {
      {"classic: letters need CapsLock, the keypad NumLock",
       "classic",
       {},
       {{true, false}, {false, true}, true}},
      {"arrows: player 2 needs no lock", "arrows", {}, {{true, false}, {false, false}, true}},
      {"player 1 moved to keys that type capitals themselves",
       "arrows",
       {{"W", "W"}, {"Z", "Z"}, {"A", "A"}, {"D", "D"}, {"Q", "Q"}, {"E", "E"}},
       {{false, false}, {false, false}, true}},
      {"the answers mapped as well",
       "classic",
       {{"R", "R"}, {"B", "B"}, {"Y", "Y"}, {"N", "N"}},
       {{true, false}, {false, true}, false}},
      {"one of player 2's keys still on the keypad",
       "arrows",
       {{"Up", "none"}},
       {{true, false}, {false, true}, true}},
  };
  for (const Case& c : cases) {
    KeyMap map = *KeyMap::preset(c.preset);
    // A refused override would leave the preset as it was and make the needs below meaningless, so
    // it stops the test.
    for (const auto& [key, spelling] : c.overrides) ASSERT_EQ(map.override_key(key, spelling), "");
    EXPECT_EQ(map.lock_needs(), c.needs) << c.name;
  }
}

TEST(KeyMap, DescribesHowEachPlayerReachesEachRole) {
  const KeyMap classic = *KeyMap::preset("classic");
  EXPECT_EQ(classic.describe(1, CycleRole::Up), "W");
  // Each key that types the role's character is listed: mapped keys first, then the character's
  // own key, then the keypad.
  EXPECT_EQ(classic.describe(2, CycleRole::Slower), "7/KP7");
  EXPECT_EQ(
      classic.describe_all(),
      "Keys in play (key map classic):\n"
      "  Player 1: W up, Z down, A left, D right, Q slower, E faster\n"
      "            (the letters with CapsLock on)\n"
      "  Player 2: 8/KP8 up, 2/KP2 down, 4/KP4 left, 6/KP6 right, 7/KP7 slower, 9/KP9 faster\n"
      "            (KP: the keypad, with NumLock on)\n");
  KeyMap arrows = *KeyMap::preset("arrows");
  EXPECT_EQ(arrows.describe(2, CycleRole::Faster), "RightShift/9/KP9");
  // A key taken away from its letter leaves that role to nothing.
  ASSERT_EQ(arrows.override_key("W", "8"), "");
  EXPECT_EQ(arrows.describe(1, CycleRole::Up), "(none)");
  // W now types 8, so the key player 1 lost is listed among player 2's, between the preset's arrow
  // and the digit's own keys.
  EXPECT_EQ(arrows.describe(2, CycleRole::Up), "Up/W/8/KP8");
}

}  // namespace
