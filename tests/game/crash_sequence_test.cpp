// The crash sequence on its own: the exact order of its calls, the point,
// and where it leads.
#include "game/crash_sequence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow.hpp"
#include "game_run.hpp"

namespace game_test {
namespace {

struct CrashCase {
  const char* name;
  int crasher;
  game::MatchScores before;
  game::MatchScores after;
  game::CrashResult result;
};

// The calls of the sequence for a wreck at (x, y), ending with the discard
// polls and their results when the match goes on.
std::vector<std::string> expected_calls(const CrashCase& c, int x, int y,
                                        const std::vector<std::string>& drained) {
  std::vector<std::string> calls;
  for (int frequency = 1800; frequency <= 1950; ++frequency) {
    calls.push_back("play_tone(" + std::to_string(frequency) + ",255)");
    calls.push_back("stop_tone()");
  }
  calls.push_back("move_cursor(25,1)");
  calls.push_back(c.crasher == 1 ? R"(print_text("           PLAYER #1 CRASHED!",false))"
                                 : R"(print_text("           PLAYER #2 CRASHED!",false))");
  const std::string centre = std::to_string(x) + "," + std::to_string(y) + ",";
  for (const int colour : {c.crasher, 0}) {
    for (int radius = 1; radius <= 20; ++radius) {
      calls.push_back("draw_circle(" + centre + std::to_string(radius) + "," +
                      std::to_string(colour) + ")");
    }
  }
  calls.push_back("idle_pause(800)");
  if (c.result == game::CrashResult::NextRound) {
    calls.push_back("idle_pause(1000)");
    for (const std::string& key_string : drained) calls.push_back("poll_key()->" + key_string);
  }
  return calls;
}

TEST(CrashSequence, ChirpMessageRingsPausesPointAndDiscardInOrder) {
  const CrashCase cases[] = {
      {"player 1 crashes", 1, {3, 4}, {3, 5}, game::CrashResult::NextRound},
      {"player 2 crashes", 2, {3, 4}, {4, 4}, game::CrashResult::NextRound},
      {"player 1 crashes at 9 to 9", 1, {9, 9}, {9, 10}, game::CrashResult::MatchOver},
      {"player 2 crashes at 9 to 9", 2, {9, 9}, {10, 9}, game::CrashResult::MatchOver},
      {"player 2 crashes, player 1 at 9", 2, {9, 0}, {10, 0}, game::CrashResult::MatchOver},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run;
    game::start_up(run.pc, run.state);
    run.state.player1 = {100, 60, game::kUp, 2, 3};
    run.state.player2 = {-2, 150, game::kLeft, 2, -1};
    run.state.crasher = c.crasher;
    run.state.scores = c.before;
    // Keys pressed during the rings, "R" and "B" among them, have no effect.
    for (const char pressed : {'R', 'B', 'D'}) {
      run.host.at_pace(services::PacePoint::Drawing, key(pressed));
    }
    const std::size_t first_call = run.calls.lines().size();

    const game::CrashResult result = game::crash_sequence(run.pc, run.state);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(run.state.scores.player1, c.after.player1);
    EXPECT_EQ(run.state.scores.player2, c.after.player2);
    std::vector<std::string> drained = {R"("R")", R"("B")", R"("D")"};
    drained.resize(16, R"("")");
    const game::Cycle& wreck = c.crasher == 1 ? run.state.player1 : run.state.player2;
    const std::vector<std::string> actual(run.calls.lines().begin() + first_call,
                                          run.calls.lines().end());
    EXPECT_EQ(actual, expected_calls(c, wreck.x, wreck.y, drained));
    // On the match-over path the final screen does the discarding.
    EXPECT_EQ(run.pc.keys_waiting(), c.result == game::CrashResult::MatchOver ? 3u : 0u);
  }
}

}  // namespace
}  // namespace game_test
