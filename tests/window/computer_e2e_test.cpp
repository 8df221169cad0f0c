// The computer in a real window under a virtual X screen: a person (typing
// through xdotool) plays a whole match against each level, starting every
// round and answering the questions while the computer steers player 2; and
// --computer both runs by itself as a demonstration until Esc.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_e2e;

bool at_start_prompt(const Picture& p) {
  return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
}

bool at_final_score(const Picture& p) {
  return shows_text(p, kDefaultBox, 40, 1, 1, "THE FINAL SCORE IS: PLAYER 1 -", kGrey);
}

class ComputerMatchTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ComputerMatchTest, APersonPlaysAWholeMatchAgainstIt) {
  SKIP_WITHOUT_X_TOOLS();
  const std::string level = GetParam();
  VirtualScreen screen;
  // Ten times the normal pace, so ten rounds take seconds.
  GameUnderTest game(screen, {"--mute", "--pace", "1000", "--computer", "2", "--level", level});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  EXPECT_NE(game.title().find("you vs computer (" + level + ")"), std::string::npos)
      << game.title();
  game.type_keys({"N"});
  // The person starts each round and otherwise lets player 1 run on.
  bool finished = false;
  for (int round = 0; round < 10 && !finished; ++round) {
    ASSERT_TRUE(grab_when(game, 30s,
                          [&](const Picture& p) {
                            finished = at_final_score(p);
                            return finished || at_start_prompt(p);
                          }))
        << "round " << round + 1 << " never began";
    if (!finished) game.type_keys({"Return"});
  }
  if (!finished) {
    ASSERT_TRUE(grab_when(game, 30s, at_final_score)) << "the match never ended";
  }
  // The question follows the score; N says goodbye.
  std::this_thread::sleep_for(500ms);
  game.type_keys({"N"});
  EXPECT_EQ(game.process().wait_for_exit(10s), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Levels, ComputerMatchTest, ::testing::Values("easy", "normal", "hard"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

TEST(ComputerAttractMode, PlaysByItselfUntilTheMenuQuits) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--pace", "1000", "--computer", "both", "--level", "easy"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  EXPECT_NE(game.title().find("computer vs computer (easy)"), std::string::npos) << game.title();
  // Nobody types: the computer answers the title question, starts the rounds
  // and plays them; a point is scored.
  EXPECT_TRUE(grab_when(game, 60s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 1, 1, "P1: 1 ", kWhite) ||
           shows_text(p, kDefaultBox, 40, 1, 35, "P2: 1 ", kWhite);
  })) << "no round was played to its end";
  // Esc opens the menu; its Quit ends the demonstration.
  game.type_keys({"Escape", "7"});
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
}

}  // namespace
