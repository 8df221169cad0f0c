// The replay's map: where the rounds of a recording start, with what
// scores, where each match's final score comes up and where it all ends, as
// the timeline and the seeking keys go by them.
#include "hosts/common/replay_index.hpp"

#include <gtest/gtest.h>

#include <string>

#include "hosts/common/replay_seek.hpp"
#include "hosts/common/script.hpp"

namespace {

using hosts::common::describe_place;
using hosts::common::index_replay;
using hosts::common::parse_script;
using hosts::common::ReplayIndex;

// `matches` matches nobody steers (player 1 crashes every round), the last
// one left with N.
std::string unsteered_matches(int matches) {
  // The opening N answers the question on the title. An idle stands before each key, so the key is
  // not sent until the program waits for it.
  std::string text = "idle\nkey N\n";
  for (int match = 1; match <= matches; ++match) {
    // Player 2 gains a point a round, so ten rounds bring the match to 0 : 10. For two matches the
    // script has 2 + 2 * (20 + 2) = 46 lines.
    for (int round = 1; round <= 10; ++round) text += "idle\nkey Enter\n";
    // Y asks for another match, so it must not follow the last one; there N ends the run.
    text += match < matches ? "idle\nkey Y\n" : "idle\nkey N\n";
  }
  return text;
}

TEST(ReplayIndex, MapsEveryRoundAndFinalScoreOfTwoMatches) {
  const ReplayIndex index = index_replay(parse_script(unsteered_matches(2), "two.txt"));
  // The loops below index up to 19 and 1, so a wrong count has to stop the test here.
  ASSERT_EQ(index.rounds.size(), 20U);
  ASSERT_EQ(index.match_ends.size(), 2U);
  for (std::size_t round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(index.rounds[round].match, round < 10 ? 1 : 2);
    EXPECT_EQ(index.rounds[round].player1_score, 0);
    // The scores are those at the round's start. Index 13 is the fourth round of match 2, so it
    // starts at 0 : 3.
    EXPECT_EQ(index.rounds[round].player2_score, static_cast<int>(round % 10));
    // Index 0 has no round before it, and the gap before index 10 also holds the final score and
    // the question about another match, so neither fits the comparison.
    if (round % 10 != 0) {
      // Within a match, every round nobody steers is as long as every other: the cycles meet
      // head on whatever the obstacles, and the prompt and the crash poll as
      // often each time.
      EXPECT_EQ(index.rounds[round].start.polls - index.rounds[round - 1].start.polls,
                index.rounds[1].start.polls - index.rounds[0].start.polls);
      EXPECT_LT(index.rounds[round - 1].start.emulated_ns, index.rounds[round].start.emulated_ns);
    }
  }
  for (const auto& ended : index.match_ends) {
    EXPECT_EQ(ended.player1_score, 0);
    // No round starts with ten points, since starts go up to 9; the full score is found just in
    // match_ends.
    EXPECT_EQ(ended.player2_score, 10);
  }
  EXPECT_LT(index.rounds[9].start.moment, index.match_ends[0].final_score.moment);
  EXPECT_LT(index.match_ends[0].final_score.moment, index.rounds[10].start.moment);
  EXPECT_LT(index.match_ends[1].final_score.moment, index.end.moment);
  // The last match's final score counts, which comes before the end of the recording.
  EXPECT_EQ(index.final_moment(), index.match_ends[1].final_score.moment);
  EXPECT_EQ(index.exit_status, 0);
}

TEST(ReplayIndex, DescribesEachPlaceAsTheTitleShowsIt) {
  const ReplayIndex index = index_replay(parse_script(unsteered_matches(2), "two.txt"));
  ASSERT_EQ(index.rounds.size(), 20U);
  const std::uint64_t round5 = index.rounds[4].start.moment;
  // A round is shown with its starting score until the next one begins, so 30 moments into round 5
  // it is still 0 : 4. From the final score on, the round number stays and the score becomes 0 :
  // 10. Rounds are numbered across matches, but the score starts again: round 11 shows 0 : 0.
  const struct {
    std::uint64_t moment;
    const char* place;
  } cases[] = {
      {0, "title"},
      {index.rounds[0].start.moment - 1, "title"},
      {index.rounds[0].start.moment, "round 1 of 20, 0 : 0"},
      {round5, "round 5 of 20, 0 : 4"},
      {round5 + 30, "round 5 of 20, 0 : 4"},
      {index.rounds[5].start.moment - 1, "round 5 of 20, 0 : 4"},
      {index.match_ends[0].final_score.moment, "round 10 of 20, 0 : 10"},
      {index.rounds[10].start.moment, "round 11 of 20, 0 : 0"},
      {index.end.moment, "round 20 of 20, 0 : 10"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_place(index, c.moment), c.place) << c.moment;
}

TEST(ReplayIndex, AMatchAbandonedWithRStartsTheNextMatch) {
  // Round 1, then R in step 3 of round 2: a new match from 0 : 0.
  const ReplayIndex index = index_replay(parse_script(
      "idle\nkey N\nidle\nkey Enter\nidle\nkey Enter\nwait 3\nkey R\nidle\nkey Enter\n", "r.txt"));
  // The new match's first round crashes too; its second waits at the prompt.
  ASSERT_EQ(index.rounds.size(), 4U);
  // The abandoned round stays in the list as the second round of match 1, started at 0 : 1. The R
  // gives nobody a point and the next entry opens match 2 at 0 : 0.
  EXPECT_EQ(index.rounds[1].match, 1);
  EXPECT_EQ(index.rounds[1].player2_score, 1);
  EXPECT_EQ(index.rounds[2].match, 2);
  EXPECT_EQ(index.rounds[2].player2_score, 0);
  EXPECT_EQ(index.rounds[3].match, 2);
  EXPECT_EQ(index.rounds[3].player2_score, 1);
  EXPECT_EQ(describe_place(index, index.end.moment), "round 4 of 4, 0 : 1");
  // Match 1 was abandoned and match 2 stops in its second round, so neither has a final score to
  // record.
  EXPECT_TRUE(index.match_ends.empty());
  // With no final score, End goes to where the recording stops.
  EXPECT_EQ(index.final_moment(), index.end.moment);
}

TEST(ReplayIndex, ARecordingThatNeverReachesARoundHasOnlyItsEnd) {
  // It ends at the title's question.
  const ReplayIndex index = index_replay(parse_script("idle\n", "short.txt"));
  EXPECT_TRUE(index.rounds.empty());
  // Reaching the title's question already takes some moments, so the end is not at 0 even without
  // a round.
  EXPECT_GT(index.end.moment, 0U);
  EXPECT_EQ(describe_place(index, index.end.moment), "title");
}

}  // namespace

namespace {

using hosts::common::ReplayControl;
using hosts::common::ReplayPlace;
using hosts::common::SeekTarget;
using hosts::common::target_for;

TEST(ReplaySeekTargets, EachKeyGoesWhereTheViewerExpects) {
  const ReplayIndex index = index_replay(parse_script(unsteered_matches(2), "two.txt"));
  ASSERT_EQ(index.rounds.size(), 20U);
  const ReplayPlace round5 = index.rounds[4].start;
  // A made-up place 0.9 s into round 5. It must stay short of round 6, or the PgUp and PgDn cases
  // would expect the wrong rounds.
  const ReplayPlace mid5{round5.moment + 40, round5.polls + 20, round5.emulated_ns + 900'000'000};
  const ReplayPlace start{0, 0, 0};
  // The targets are wrapped in optional to match what target_for returns; nullopt stands for a key
  // that has nowhere to go.
  const auto moment = [](std::uint64_t m) { return std::optional(SeekTarget::at_moment(m)); };
  const auto time = [](services::EmulatedNs ns) { return std::optional(SeekTarget::at_time(ns)); };
  // Five-second steps aim at a time, except where they would pass the final score: then the target
  // is that score's moment. Going back stops at zero, as 1 s less 5 s would lie before the start.
  // PgUp depends on the place: inside a round it goes to that round's start, at the start itself
  // to the round before.
  const struct {
    const char* name;
    ReplayControl control;
    ReplayPlace now;
    std::optional<SeekTarget> target;
  } cases[] = {
      {"PgUp mid-round: its own start", ReplayControl::PreviousRound, mid5, moment(round5.moment)},
      {"PgUp at a start: the round before", ReplayControl::PreviousRound, round5,
       moment(index.rounds[3].start.moment)},
      {"PgDn: the next round", ReplayControl::NextRound, mid5,
       moment(index.rounds[5].start.moment)},
      {"PgDn in the last round: the final score", ReplayControl::NextRound, index.rounds[19].start,
       moment(index.final_moment())},
      {"PgDn at the final score: nowhere", ReplayControl::NextRound,
       index.match_ends[1].final_score, std::nullopt},
      {"Left: 5 s back", ReplayControl::BackFiveSeconds, mid5,
       time(mid5.emulated_ns - 5'000'000'000)},
      {"Left near the start: the start",
       ReplayControl::BackFiveSeconds,
       {10, 5, 1'000'000'000},
       time(0)},
      {"Right: 5 s on", ReplayControl::OnFiveSeconds, mid5, time(mid5.emulated_ns + 5'000'000'000)},
      {"Right near the end: the final score", ReplayControl::OnFiveSeconds, index.rounds[19].start,
       moment(index.final_moment())},
      {"Home", ReplayControl::Start, mid5, moment(0)},
      {"Home at the start: nowhere", ReplayControl::Start, start, std::nullopt},
      {"End", ReplayControl::FinalScore, mid5, moment(index.final_moment())},
  };
  for (const auto& c : cases) EXPECT_EQ(target_for(c.control, index, c.now), c.target) << c.name;
}

TEST(ReplaySeekTargets, ATargetBehindThePlaceNeedsTheRunAgain) {
  // Moment 100, poll 50, 2 s of emulated time. A target by moment is held against the first, one
  // by time against the last.
  const ReplayPlace here{100, 50, 2'000'000'000};
  EXPECT_TRUE(SeekTarget::at_moment(99).behind(here));
  // A target equal to the place counts as reached and not behind, so no new run is needed for it.
  // 99 is behind, and 101 is still ahead.
  EXPECT_FALSE(SeekTarget::at_moment(100).behind(here));
  EXPECT_TRUE(SeekTarget::at_moment(100).reached(here));
  EXPECT_FALSE(SeekTarget::at_moment(101).reached(here));
  EXPECT_TRUE(SeekTarget::at_time(1'999'999'999).behind(here));
  // One nanosecond ahead is not reached yet: times are compared exactly, without rounding.
  EXPECT_FALSE(SeekTarget::at_time(2'000'000'001).reached(here));
}

}  // namespace
