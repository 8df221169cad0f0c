// Bots playing real headless matches, in-process: the example bot plays
// whole matches the same way every time, a failing bot ends the run as it
// should with the trace and the recording kept, a recorded match replays
// with no bot, and the changed lists keep a bot's picture exact.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bots/bot_player.hpp"
#include "game/game.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/players_from_options.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/headless/headless_session.hpp"
#include "keys/key_source.hpp"
#include "run/cast.hpp"
#include "run/run.hpp"

namespace {

using bots::BotPace;
using bots::BotPlayer;
using bots::BotSettings;

const std::string kExampleBot = "python3 '" ZEPRA_SOURCE_DIR "/examples/flood_fill_bot.py'";
const std::string kLoggingBot = "python3 '" ZEPRA_SOURCE_DIR "/tests/bots/logging_bot.py'";

// Answers the title question, every start prompt of a match, and at its end
// the replay question with "N".
std::string match_script() {
  std::string script = "key N\n";
  for (int round = 0; round < 20; ++round) script += "idle\nkey Space\n";
  return script + "idle\nkey N\n";
}

BotSettings bot(int player, std::string command, BotPace pace = BotPace::WaitForAnswers,
                int timeout_ms = 2000) {
  return {player, std::move(command), pace, std::chrono::milliseconds(timeout_ms), {}};
}

struct BotRun {
  hosts::headless::HeadlessResult result;
  std::string trace;
  std::string recording;
  std::string warnings;
};

// Runs `script` with the bots and then the sources `add_others` adds to
// the run (they may read its state).
BotRun run_with_bots(const std::string& script_text, const std::vector<BotSettings>& settings,
                     const std::function<void(run::Run&)>& add_others = {}) {
  const hosts::common::Script script = hosts::common::parse_script(script_text, "match");
  hosts::common::MemorySink outputs;
  hosts::common::StringTextOut trace;
  hosts::common::StringTextOut recording;
  std::ostringstream warnings;
  run::RunSettings run_settings;
  run_settings.trace = &trace;
  run_settings.recording = &recording;
  run_settings.recording_header = "a bot match";
  run::Run match(run_settings);
  std::vector<BotPlayer*> players;
  for (const BotSettings& one : settings) {
    auto player = std::make_unique<BotPlayer>(one, match.state(), warnings);
    players.push_back(player.get());
    match.add_player(std::move(player));
  }
  match.when_over([players] {
    for (BotPlayer* player : players) player->end();
  });
  if (add_others) add_others(match);
  BotRun run;
  run.result = hosts::headless::run_script(match, script, outputs);
  run.trace = trace.text();
  run.recording = recording.text();
  run.warnings = warnings.str();
  return run;
}

struct MatchCase {
  const char* name;
  std::vector<BotSettings> bots;
  int winner;  // the player who must win, or 0 when either may
};

void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << c.name;
}

class ExampleBotMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(ExampleBotMatchTest, PlaysAWholeMatchTheSameWayTwice) {
  const BotRun first = run_with_bots(match_script(), GetParam().bots);
  ASSERT_EQ(first.result.exit_status, 0) << first.result.error_line;
  // The match was played out and "N" ended the program at the farewell.
  EXPECT_EQ(first.result.end.reason, services::ProgramEnd::Reason::Normal);
  const game::MatchScores& scores = first.result.state.scores;
  EXPECT_EQ(std::max(scores.player1, scores.player2), 10);
  if (GetParam().winner != 0) {
    EXPECT_EQ(GetParam().winner == 1 ? scores.player1 : scores.player2, 10);
  }
  EXPECT_EQ(first.warnings, "");
  const BotRun second = run_with_bots(match_script(), GetParam().bots);
  EXPECT_TRUE(first.trace == second.trace) << "the two runs differ";
}

INSTANTIATE_TEST_SUITE_P(
    Opponents, ExampleBotMatchTest,
    testing::Values(MatchCase{"against_a_cycle_nobody_steers", {bot(1, kExampleBot)}, 1},
                    MatchCase{"as_player_2", {bot(2, kExampleBot)}, 2},
                    MatchCase{"against_itself", {bot(1, kExampleBot), bot(2, kExampleBot)}, 0}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Runs `script_text` with the players the command line asks for.
BotRun run_with_options(const std::string& script_text,
                        const hosts::common::PlayerChoice& options) {
  std::ostringstream warnings;
  hosts::common::StringTextOut trace;
  run::RunSettings run_settings;
  run_settings.trace = &trace;
  run::Run match(run_settings);
  run::add_players(match, options, BotPace::WaitForAnswers, warnings);
  const hosts::common::Script script = hosts::common::parse_script(script_text, "match");
  hosts::common::MemorySink outputs;
  BotRun run;
  run.result = hosts::headless::run_script(match, script, outputs);
  run.trace = trace.text();
  run.warnings = warnings.str();
  return run;
}

// The first `rounds` rounds, then the script has run out at a start prompt.
std::string rounds_script(int rounds) {
  std::string script = "key N\n";
  for (int round = 0; round < rounds; ++round) script += "idle\nkey Space\n";
  return script;
}

struct LevelCase {
  const char* level;
  bool whole_match;  // or the first rounds only
};

// The hard computer thinks long; under the sanitizers a whole match against
// it would take many minutes, so there it plays the first rounds only.
#ifdef ZEPRA_SANITIZED_BUILD
constexpr bool kWholeMatchAgainstHard = false;
#else
constexpr bool kWholeMatchAgainstHard = true;
#endif

void PrintTo(const LevelCase& c, std::ostream* out) {
  *out << c.level;
}

class ExampleBotAgainstComputerTest : public testing::TestWithParam<LevelCase> {};

TEST_P(ExampleBotAgainstComputerTest, PlaysTheSameWayTwice) {
  hosts::common::PlayerChoice options;
  options.bots = {{1, kExampleBot}};
  options.computer = "2";
  options.level = GetParam().level;
  const std::string script = GetParam().whole_match ? match_script() : rounds_script(3);
  const BotRun first = run_with_options(script, options);
  ASSERT_EQ(first.result.exit_status, 0) << first.result.error_line;
  EXPECT_EQ(first.warnings, "");
  const game::MatchScores& scores = first.result.state.scores;
  if (GetParam().whole_match) {
    EXPECT_EQ(std::max(scores.player1, scores.player2), 10);
  } else {
    EXPECT_EQ(scores.player1 + scores.player2, 3);
  }
  const BotRun second = run_with_options(script, options);
  EXPECT_TRUE(first.trace == second.trace) << "the two runs differ";
}

INSTANTIATE_TEST_SUITE_P(Levels, ExampleBotAgainstComputerTest,
                         testing::Values(LevelCase{"easy", true}, LevelCase{"normal", true},
                                         LevelCase{"hard", kWholeMatchAgainstHard}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                           return std::string(info.param.level);
                         });

// Answers "-" to the first `answers` steps, then does what `then` says.
std::string bot_that(int answers, const std::string& then) {
  return "n=0; while read -r line; do case $line in *'\"step\"'*) n=$((n+1)); "
         "if [ $n -gt " +
         std::to_string(answers) + " ]; then " + then + "; fi; echo -;; esac; done";
}

struct FailureCase {
  const char* name;
  std::string command;
  int timeout_ms;
  const char* reason;  // what the message says after the bot's name
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class BotFailureTest : public testing::TestWithParam<FailureCase> {};

// The run ends at the step the bot failed, with status 3 and one line; the
// trace and the recording hold the match up to there.
TEST_P(BotFailureTest, EndsTheRunAtThatStepKeepingTraceAndRecording) {
  const FailureCase& c = GetParam();
  const BotRun run =
      run_with_bots(match_script(), {bot(1, c.command, BotPace::WaitForAnswers, c.timeout_ms)});
  const game::GameState& state = run.result.state;
  EXPECT_EQ(run.result.exit_status, bots::kBotFailureStatus);
  // The bot is named by its number and (the start of) its command.
  EXPECT_TRUE(run.result.error_line.starts_with("zepra: bot 1 (n=0; while read"))
      << run.result.error_line;
  EXPECT_TRUE(run.result.error_line.ends_with(std::string(") ") + c.reason))
      << run.result.error_line;
  EXPECT_EQ(run.result.error_line.find('\n'), std::string::npos);
  // Five steps were answered; the sixth was asked and never played.
  EXPECT_EQ(state.rounds_started, 1);
  EXPECT_EQ(state.steps_played, 6);
  EXPECT_NE(run.trace.find("\"op\":\"stamp_block\""), std::string::npos);
  EXPECT_TRUE(run.recording.ends_with("end\n")) << run.recording;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BotFailureTest,
    testing::Values(FailureCase{"malformed", bot_that(5, "echo turn; continue"), 2000,
                                "sent a malformed line: not a key: \"turn\""},
                    FailureCase{"too_long",
                                bot_that(5, "head -c 5000 /dev/zero | tr '\\0' W; echo; continue"),
                                2000, "sent a malformed line: longer than 4096 bytes"},
                    FailureCase{"silent", bot_that(5, "sleep 30"), 300,
                                "sent no answer to step 6 within 300 ms"},
                    FailureCase{"crashing", bot_that(5, "exit 4"), 2000, "exited with status 4"},
                    // Alive but deaf: our own kill after the grace is no news.
                    FailureCase{"closing_its_output", bot_that(5, "exec >&-; sleep 30"), 2000,
                                "closed its output"},
                    FailureCase{"answering_twice", bot_that(4, "printf '%s\\n%s\\n' - -; continue"),
                                2000, "sent a line before it was asked: \"-\""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(BotTest, AnswersThatAreNotItsOwnKeysAreIgnoredWithAWarning) {
  // Player 2's key and a cursor key from player 1's bot: the game plays as
  // if no bot were there.
  const std::string two_answers =
      bot_that(0, "if [ $((n % 2)) = 1 ]; then echo 8; else echo Up; fi; continue");
  const BotRun with_bot = run_with_bots(match_script(), {bot(1, two_answers)});
  const BotRun without = run_with_bots(match_script(), {});
  ASSERT_EQ(with_bot.result.exit_status, 0) << with_bot.result.error_line;
  EXPECT_TRUE(with_bot.trace == without.trace);
  const std::string name = "zepra: bot 1 (" + two_answers.substr(0, 60) + "...) ";
  std::istringstream lines(with_bot.warnings);
  std::vector<std::string> warnings;
  for (std::string line; std::getline(lines, line);) warnings.push_back(line);
  // A few, then no more: a bot cannot flood standard error.
  ASSERT_EQ(warnings.size(), static_cast<std::size_t>(BotPlayer::kMostWarnings + 2));
  EXPECT_EQ(warnings[0], name + "answered \"8\", which is not a key of cycle 1; ignored");
  EXPECT_EQ(warnings[1], name + "answered \"Up\", which is not a key of cycle 1; ignored");
  EXPECT_EQ(warnings.back(),
            name.substr(0, name.size() - 1) + ": no more warnings of ignored answers");
}

TEST(BotTest, ARecordedBotMatchReplaysExactlyWithNoBot) {
  for (const std::string& command : {kExampleBot, bot_that(30, "exit 1")}) {
    const BotRun live = run_with_bots(match_script(), {bot(1, command), bot(2, kExampleBot)});
    const hosts::headless::ScriptRun replay =
        hosts::headless::run_script_text(live.recording, "recording");
    EXPECT_TRUE(replay.trace == live.trace) << command << "\n" << live.recording;
  }
}

// A source that keeps the picture at every step of play, by round and step,
// counted as a bot counts them.
class PictureKeeper final : public keys::KeySource {
 public:
  explicit PictureKeeper(const game::GameState& state) : state_(state) {}
  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink&) override {
    if (!now.before_poll || state_.flow != game::FlowState::StepLoop) return;
    if (state_.rounds_started != round_) step_ = 0;
    round_ = state_.rounds_started;
    std::string picture;
    for (int y = 0; y < services::Display::kPixelHeight; ++y) {
      for (int x = 0; x < services::Display::kPixelWidth; ++x) {
        picture += static_cast<char>('0' + machine.display().pixel(x, y));
      }
    }
    pictures[{round_, ++step_}] = std::move(picture);
  }
  std::map<std::pair<long long, long long>, std::string> pictures;

 private:
  const game::GameState& state_;
  long long round_ = 0;
  long long step_ = 0;
};

class ChangedListsTest : public testing::TestWithParam<BotPace> {};

// The picture rebuilt from each round line and the changed lists after it
// is the game's own at every step the bot was told of. At the window's pace
// a slow bot misses steps, and the lists must cover those too.
TEST_P(ChangedListsTest, RebuildThePictureExactly) {
  char pattern[] = "/tmp/zepra-bot-log-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string log = pattern;
  const bool slow = GetParam() == BotPace::NeverWait;
  std::optional<PictureKeeper> kept_pictures;
  // The example bot steers player 2, so the trails turn and cross.
  const BotRun run =
      run_with_bots(match_script(),
                    {bot(1, kLoggingBot + " '" + log + "'" + (slow ? " 0.002" : ""), GetParam()),
                     bot(2, kExampleBot)},
                    [&](run::Run& match) {
                      kept_pictures.emplace(match.state());
                      match.add_host_source(*kept_pictures);
                    });
  const PictureKeeper& keeper = *kept_pictures;
  ASSERT_EQ(run.result.exit_status, 0) << run.result.error_line;

  std::ifstream lines(log);
  std::string picture;
  long long round = 0;
  int compared = 0;
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json message = nlohmann::json::parse(line);
    if (message["event"] == "round") {
      round = message["round"];
      picture.clear();
      for (const auto& row : message["pixels"]) picture += row.get<std::string>();
    } else if (message["event"] == "step") {
      for (const auto& change : message["changed"]) {
        const int x = change[0];
        const int y = change[1];
        const int colour = change[2];
        picture[static_cast<std::size_t>(y * services::Display::kPixelWidth + x)] =
            static_cast<char>('0' + colour);
      }
      const long long step = message["step"];
      const auto kept = keeper.pictures.find({round, step});
      ASSERT_NE(kept, keeper.pictures.end()) << "round " << round << " step " << step;
      ASSERT_TRUE(kept->second == picture) << "round " << round << " step " << step;
      ++compared;
    }
  }
  std::remove(log.c_str());
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Paces, ChangedListsTest,
                         testing::Values(BotPace::WaitForAnswers, BotPace::NeverWait),
                         [](const testing::TestParamInfo<BotPace>& info) {
                           return std::string(info.param == BotPace::WaitForAnswers
                                                  ? "waiting_for_each_answer"
                                                  : "never_waiting");
                         });

}  // namespace
