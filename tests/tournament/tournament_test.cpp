// The tournament plays exactly what `zepra --headless` plays: the same
// seats and bots give the same run, call for call, so the same rounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tournament/match_play.hpp"

namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Seating {
  const char* name;
  int bot_cycle;  // the bot's cycle; the computer has the other
  const char* level;
};

void PrintTo(const Seating& seating, std::ostream* out) {
  *out << seating.name;
}

class SameAsHeadless : public testing::TestWithParam<Seating> {};

TEST_P(SameAsHeadless, TheMatchIsTheHeadlessRunCallForCall) {
  const Seating& seating = GetParam();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("zepra_tournament_test_" + std::to_string(::getpid()) + seating.name);
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = folder / "match.txt";
  std::ofstream(script) << tournament::match_script(0);
  const std::filesystem::path trace = folder / "trace.jsonl";
  const int computer_cycle = 3 - seating.bot_cycle;
  const std::string command = std::string(ZEPRA_PROGRAM) + " --headless " + script.string() +
                              " --bot " + std::to_string(seating.bot_cycle) + " " + SPACE_FILLER +
                              " --computer " + std::to_string(computer_cycle) + " --level " +
                              seating.level + " --trace " + trace.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::string bot = std::string("bot:") + SPACE_FILLER;
  const tournament::Seats seats = seating.bot_cycle == 1 ? tournament::Seats{bot, seating.level}
                                                         : tournament::Seats{seating.level, bot};
  std::ostringstream warnings;
  std::ostringstream in_process;
  const tournament::MatchOutcome outcome =
      tournament::play_match(seats, 0, 2000, false, warnings, &in_process);
  EXPECT_EQ(outcome.failure, "");
  // A whole match: someone reached 10 points.
  int points[2] = {0, 0};
  for (const tournament::RoundEnd& round : outcome.rounds) ++points[round.crasher == 1 ? 1 : 0];
  EXPECT_TRUE(points[0] == 10 || points[1] == 10) << points[0] << "-" << points[1];
  const std::string headless = read_all(trace);
  EXPECT_GT(headless.size(), 1000u);
  EXPECT_TRUE(headless == in_process.str()) << "the traces differ";
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seats, SameAsHeadless,
                         testing::Values(Seating{"BotFirst", 1, "normal"},
                                         Seating{"ComputerFirst", 2, "easy"}),
                         [](const testing::TestParamInfo<Seating>& info) {
                           return std::string(info.param.name);
                         });

// Match k of a tournament skips 2k matches first, so it plays other arenas,
// and a match played twice is played alike.
TEST(TournamentMatches, EachMatchPlaysArenasOfItsOwnAndAgainAlike) {
  const tournament::Seats seats{"normal", "easy"};
  std::ostringstream warnings;
  const tournament::MatchOutcome first = tournament::play_match(seats, 0, 2000, false, warnings);
  const tournament::MatchOutcome again = tournament::play_match(seats, 0, 2000, false, warnings);
  const tournament::MatchOutcome second = tournament::play_match(seats, 1, 2000, false, warnings);
  ASSERT_FALSE(first.rounds.empty());
  EXPECT_EQ(first.rounds, again.rounds);
  EXPECT_NE(first.rounds, second.rounds);
}

// The slowest decision is named by a round the match played and a step of
// it, so the position can be played again and looked at.
TEST(TournamentMatches, NamesWhereTheSlowestDecisionWasTaken) {
  const tournament::Seats seats{std::string("bot:") + SPACE_FILLER, "easy"};
  std::ostringstream warnings;
  const tournament::MatchOutcome outcome = tournament::play_match(seats, 0, 2000, true, warnings);
  ASSERT_EQ(outcome.failure, "");
  const std::vector<std::int64_t>& times = outcome.times.player[1];
  ASSERT_FALSE(times.empty());
  EXPECT_TRUE(outcome.times.player[0].empty()) << "a bot's answers are not the computer's";
  const tournament::SlowestDecision& slowest = outcome.times.slowest[1];
  EXPECT_EQ(slowest.nanoseconds, *std::max_element(times.begin(), times.end()));
  ASSERT_GE(slowest.round, 1);
  ASSERT_LE(slowest.round, static_cast<int>(outcome.rounds.size()));
  EXPECT_GE(slowest.step, 1);
  EXPECT_LE(slowest.step, outcome.rounds[static_cast<std::size_t>(slowest.round - 1)].steps);
}

}  // namespace
