// wait_key and drain_keys: how many polls they make, when they let the host
// rest, and which keys they leave behind.
#include "game/waits.hpp"

#include <gtest/gtest.h>

#include "game_run.hpp"

namespace game_test {
namespace {

// Checks the two ways the game reads the keyboard between phases by counting polls, rests and
// leftover keys. The wait polls until a key comes and rests after an empty poll; the drain makes a
// fixed sixteen polls whether or not keys are waiting.
TEST(WaitKey, PollsUntilAKeyAndRestsAfterEachEmptyPoll) {
  GameRun run;
  run.host.after_polls(4, extended(0x3B));
  // Built from a character list because a plain literal would end at the leading null.
  EXPECT_EQ(game::wait_key(run.pc), std::string({'\0', '\x3B'}));
  EXPECT_EQ(run.pc.polls(), 4u);
  EXPECT_EQ(run.host.rests(), 3u);
}

TEST(WaitKey, TakesAWaitingKeyWithoutResting) {
  GameRun run;
  run.pc.type_key(key('n'));
  run.pc.type_key(key('Y'));
  EXPECT_EQ(game::wait_key(run.pc), "n");
  EXPECT_EQ(run.host.rests(), 0u);
  EXPECT_EQ(run.pc.keys_waiting(), 1u);
}

TEST(DrainKeys, AlwaysPollsSixteenTimesWithoutResting) {
  struct Case {
    int keys_waiting;
  };
  for (const Case& c : {Case{0}, Case{3}, Case{15}}) {
    GameRun run;
    for (int i = 0; i < c.keys_waiting; ++i) run.pc.type_key(key('R'));
    game::drain_keys(run.pc);
    EXPECT_EQ(run.pc.polls(), 16u) << c.keys_waiting << " keys waiting";
    EXPECT_EQ(run.pc.keys_waiting(), 0u) << c.keys_waiting << " keys waiting";
    EXPECT_EQ(run.host.rests(), 0u) << c.keys_waiting << " keys waiting";
  }
}

TEST(DrainKeys, KeysTypedAfterTheLastPollStay) {
  GameRun run;
  // Poll 17 is the first one after the drain's sixteen, so the key reaches the wait that follows.
  run.host.after_polls(17, key('D'));
  game::drain_keys(run.pc);
  EXPECT_EQ(game::wait_key(run.pc), "D");
  EXPECT_EQ(run.pc.polls(), 17u);
}

}  // namespace
}  // namespace game_test
