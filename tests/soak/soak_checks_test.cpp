// The soak's verdicts: a soak whose checks cannot fail proves nothing, so
// each check is shown the faults it exists to catch, next to the cases that
// are fine.
#include "soak_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soak_host.hpp"

namespace soak {
namespace {

using game::FlowState;
using Reason = services::ProgramEnd::Reason;

// Used only in failure messages, so its wording never decides a verdict. Each problem is followed
// by "; ", the last one too, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "; ";
  return text;
}

// Builds a trace record by hand, with arguments named x and y, so the checker can be tested
// without a machine or a running game.
services::TraceRecord call_at(std::string_view op, long long x, long long y) {
  return {op, {{"x", x}, {"y", y}}, {}};
}

TEST(StampChecker, FlagsEveryStampNotWhollyOnTheScreen) {
  struct Case {
    long long x, y;
    bool on_screen;
  };
  // The cases sit on both sides of each limit. A block at x 317 covers columns 317 to 319, the
  // last on the screen, while one at 318 would need column 320. Downwards, 197 reaches row 199 and
  // 198 does not fit.
  const Case cases[] = {
      {0, 0, true},      {317, 197, true}, {160, 100, true}, {318, 100, false},
      {100, 198, false}, {-1, 50, false},  {50, -1, false},  {319, 199, false},
  };
  for (const Case& c : cases) {
    // Problems and the stamp count add up over a checker's life, so each case needs a new one for
    // the count of 1 to hold.
    StampChecker checker;
    checker.record(call_at("stamp_block", c.x, c.y));
    EXPECT_EQ(checker.problems().empty(), c.on_screen) << "stamp at " << c.x << ", " << c.y;
    EXPECT_EQ(checker.stamps(), 1u);
  }
}

TEST(StampChecker, LooksOnlyAtStamps) {
  StampChecker checker;
  // Off the screen is fine for these: they clip or report -1.
  checker.record(call_at("set_pixel", -5, 400));
  // As a stamp, x 320 would be flagged, so an empty list shows that the operation's name is looked
  // at before its position.
  checker.record(call_at("read_pixel", 320, 0));
  EXPECT_TRUE(checker.problems().empty());
  EXPECT_EQ(checker.stamps(), 0u);
}

// A state whose cycles are valid, both at speed 2 and heading opposite ways, so that a case fails
// only for the flow, the scores or the one field it changes.
game::GameState state_in(FlowState flow, int player1, int player2) {
  game::GameState state;
  state.flow = flow;
  state.scores = {player1, player2};
  state.player1 = {70, 100, game::kRight, 2, 0};
  state.player2 = {230, 100, game::kLeft, 2, 0};
  return state;
}

TEST(LiveStateProblems, CatchScoresCyclesAndTypeAheadOutOfBounds) {
  struct Case {
    const char* what;
    game::GameState state;
    std::size_t keys_waiting;
    bool fine;
  };
  // Each of these three breaks one field of a state that is otherwise fine, as the full type-ahead
  // case below shows by passing with the same flow and scores.
  game::GameState too_fast = state_in(FlowState::StepLoop, 0, 0);
  too_fast.player1.speed = 4;
  game::GameState stopped = state_in(FlowState::StepLoop, 0, 0);
  stopped.player2.speed = 0;
  game::GameState no_direction = state_in(FlowState::StepLoop, 0, 0);
  no_direction.player2.direction = 0;
  // The same scores can be right or wrong depending on the flow: 10 to 3 passes in CrashSequence
  // and FinalScore but fails in RoundStart, where a match already won must not go on.
  const Case cases[] = {
      {"a round at 9 to 9", state_in(FlowState::RoundStart, 9, 9), 0, true},
      {"a round at 10 to 3", state_in(FlowState::RoundStart, 10, 3), 0, false},
      {"play at 0 to 10", state_in(FlowState::StepLoop, 0, 10), 0, false},
      {"the tenth point in the crash", state_in(FlowState::CrashSequence, 10, 3), 0, true},
      {"final screen at 10 to 3", state_in(FlowState::FinalScore, 10, 3), 0, true},
      {"final screen at 9 to 9", state_in(FlowState::FinalScore, 9, 9), 0, false},
      {"question at 10 to 10", state_in(FlowState::ReplayQuestion, 10, 10), 0, false},
      {"score 11", state_in(FlowState::CrashSequence, 11, 0), 0, false},
      {"score -1", state_in(FlowState::TitleScreen, -1, 0), 0, false},
      {"speed 4", too_fast, 0, false},
      {"speed 0", stopped, 0, false},
      {"direction 0", no_direction, 0, false},
      {"a full type-ahead", state_in(FlowState::StepLoop, 0, 0), 15, true},
      {"16 keys waiting", state_in(FlowState::StepLoop, 0, 0), 16, false},
      {"no such state", state_in(static_cast<FlowState>(42), 0, 0), 0, false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> problems = live_state_problems(c.state, c.keys_waiting);
    // Only whether a problem was found is compared, not which one, so the message lists them all.
    EXPECT_EQ(problems.empty(), c.fine) << c.what << ": " << joined(problems);
  }
}

TEST(EndProblems, AcceptOnlyTheEndingsEachStateCanHave) {
  struct Case {
    Reason reason;
    FlowState flow;
    bool stopped_by_soak;
    bool fine;
  };
  // HostStopped in StepLoop appears twice, and only the flag changes the verdict. In ExitSequence,
  // MatchStart and StartUp even the soak's own stop is refused.
  const Case cases[] = {
      {Reason::Normal, FlowState::Ended, false, true},
      {Reason::Normal, FlowState::StepLoop, false, false},
      {Reason::Break, FlowState::CrashSequence, false, true},
      {Reason::Break, FlowState::StepLoop, false, false},
      {Reason::ServiceFailure, FlowState::RoundStart, false, false},
      {Reason::ServiceFailure, FlowState::Ended, false, false},
      {Reason::HostStopped, FlowState::StepLoop, true, true},
      {Reason::HostStopped, FlowState::ReplayQuestion, true, true},
      {Reason::HostStopped, FlowState::StepLoop, false, false},
      {Reason::HostStopped, FlowState::ExitSequence, true, false},
      {Reason::HostStopped, FlowState::MatchStart, true, false},
      {Reason::HostStopped, FlowState::StartUp, true, false},
  };
  for (const Case& c : cases) {
    const services::ProgramEnd end{c.reason, 0, {}};
    const std::vector<std::string> problems =
        end_problems(end, state_in(c.flow, 3, 4), c.stopped_by_soak);
    EXPECT_EQ(problems.empty(), c.fine) << "reason " << static_cast<int>(c.reason) << " in "
                                        << flow_name(c.flow) << ": " << joined(problems);
  }
}

TEST(EndProblems, CatchScoresOutOfRangeAtTheEnd) {
  // A Normal end in Ended is allowed, so only the scores can decide here: 12 is out of range, 10
  // is the highest allowed.
  const services::ProgramEnd end{Reason::Normal, 0, {}};
  EXPECT_FALSE(end_problems(end, state_in(FlowState::Ended, 12, 0), false).empty());
  EXPECT_TRUE(end_problems(end, state_in(FlowState::Ended, 10, 0), false).empty());
}

// A printed seed must replay the same run: the generator may not depend on
// anything but its seed.
TEST(SoakRandom, SameSeedSameSequenceAndRunSeedsDiffer) {
  SoakRandom first(99);
  SoakRandom second(99);
  SoakRandom other(100);
  int differing = 0;
  for (int draw = 0; draw < 100; ++draw) {
    const std::uint64_t value = first.next();
    EXPECT_EQ(value, second.next());
    // The other generator is drawn once per pass, which keeps all three at the same draw.
    if (value != other.next()) ++differing;
  }
  // All 100 must differ, not just most: both states grow by the same step and so never meet, and
  // the mixing maps different states to different values.
  EXPECT_EQ(differing, 100);
  // Index 0 leaves the base seed as it is before mixing, so these two lines change first the index
  // alone, then the base seed alone.
  EXPECT_NE(run_seed(1, 0), run_seed(1, 1));
  EXPECT_NE(run_seed(1, 0), run_seed(2, 0));
}

}  // namespace
}  // namespace soak
