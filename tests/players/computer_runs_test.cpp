// The computer in whole headless runs of the real game: the same run twice
// gives the same trace; a recording of a run with the computer replays to
// the same trace with no computer present; and it types as a player would,
// one key a step at most, its own cycle's keys only, never while a key
// waits, never at a prompt unless it answers the prompts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/players_from_options.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/headless/headless_session.hpp"
#include "keys/key_source.hpp"
#include "run/run.hpp"

namespace {

using hosts::common::parse_script;

// What the computer typed, and where the game stood when it did.
struct Typed {
  keys::HostMoment at;
  std::size_t waiting_before = 0;
  game::FlowState flow = game::FlowState::StartUp;
  std::string key;
  game::Cycle cycles[2];  // both cycles as they stood when it was typed
};

// Stands between a source and the type-ahead and notes every key it types.
class WatchedSource final : public keys::KeySource, private keys::KeySink {
 public:
  WatchedSource(std::unique_ptr<keys::KeySource> inner, const game::GameState& state)
      : inner_(std::move(inner)), state_(state) {}

  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override {
    now_ = now;
    machine_ = &machine;
    sink_ = &sink;
    inner_->at_moment(now, machine, *this);
  }

  std::vector<Typed> typed;

 private:
  bool type(const services::Keystroke& keystroke) override {
    typed.push_back({now_,
                     machine_->keys_waiting(),
                     state_.flow,
                     keystroke.key_string(),
                     {state_.player1, state_.player2}});
    return sink_->type(keystroke);
  }
  void press_break() override {
    typed.push_back({now_, machine_->keys_waiting(), state_.flow, "Break", {}});
    sink_->press_break();
  }

  std::unique_ptr<keys::KeySource> inner_;
  const game::GameState& state_;
  keys::HostMoment now_;
  const services::Machine* machine_ = nullptr;
  keys::KeySink* sink_ = nullptr;
};

struct HeadlessRun {
  hosts::headless::HeadlessResult result;
  std::string trace;
  std::string recording;
  std::vector<std::vector<Typed>> typed;  // by source
};

// Runs `script` with the computer as `computer` / `level` asks.
HeadlessRun run_with_computer(const std::string& script_text, const std::string& computer,
                              const std::string& level, bool record = false) {
  hosts::common::StringTextOut trace;
  hosts::common::StringTextOut recording;
  run::RunSettings settings;
  settings.trace = &trace;
  if (record) {
    settings.recording = &recording;
    settings.recording_header = "test";
  }
  run::Run match(settings);
  hosts::common::PlayerChoice choice;
  choice.computer = computer;
  choice.level = level;
  hosts::common::ExtraPlayers players = hosts::common::players_from_options(choice, match.state());
  std::vector<WatchedSource*> watched;
  for (std::unique_ptr<keys::KeySource>& source : players.sources) {
    auto watching = std::make_unique<WatchedSource>(std::move(source), match.state());
    watched.push_back(watching.get());
    match.add_player(std::move(watching));
  }
  const hosts::common::Script script = parse_script(script_text, "test");
  hosts::common::MemorySink outputs;
  HeadlessRun run;
  run.result = hosts::headless::run_script(match, script, outputs);
  run.trace = trace.text();
  run.recording = recording.text();
  for (const WatchedSource* source : watched) run.typed.push_back(source->typed);
  return run;
}

// A person who starts the rounds and otherwise lets the computer play.
const char* const kPersonStarts =
    "key Enter\n"
    "idle\nkey Enter\n"
    "idle\nkey Enter\n"
    "idle\nkey Enter\n";

struct RunCase {
  const char* computer;
  const char* level;
  const char* script;
};

class ComputerRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ComputerRunTest, TheSameRunTwiceGivesTheSameTrace) {
  const RunCase& c = GetParam();
  const HeadlessRun first = run_with_computer(c.script, c.computer, c.level);
  const HeadlessRun second = run_with_computer(c.script, c.computer, c.level);
  EXPECT_EQ(first.result.exit_status, 0);
  ASSERT_FALSE(first.typed[0].empty());
  EXPECT_EQ(first.trace, second.trace);
  // Rounds were played, not just prompts answered.
  EXPECT_GE(first.result.state.rounds_started, 2);
}

// "Computer2Hard", "ComputerBothNormal": a readable test name.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string("Computer") + (info.param.computer[0] == 'b' ? "Both" : info.param.computer) +
         (info.param.level[0] == 'e'   ? "Easy"
          : info.param.level[0] == 'h' ? "Hard"
                                       : "Normal");
}

INSTANTIATE_TEST_SUITE_P(Runs, ComputerRunTest,
                         ::testing::Values(RunCase{"both", "normal", "wait 1500\nend\n"},
                                           RunCase{"2", "hard", kPersonStarts},
                                           RunCase{"1", "easy", kPersonStarts}),
                         case_name<RunCase>);

struct ReplayCase {
  const char* computer;
  const char* level;
  const char* script;
};

class RecordedComputerTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(RecordedComputerTest, ReplaysExactlyWithNoComputer) {
  const ReplayCase& c = GetParam();
  const HeadlessRun live = run_with_computer(c.script, c.computer, c.level, true);
  ASSERT_FALSE(live.typed[0].empty());
  const HeadlessRun replay = run_with_computer(live.recording, "", "normal");
  EXPECT_EQ(replay.trace, live.trace);
  EXPECT_EQ(replay.result.state.scores.player1, live.result.state.scores.player1);
  EXPECT_EQ(replay.result.state.scores.player2, live.result.state.scores.player2);
}

INSTANTIATE_TEST_SUITE_P(Matches, RecordedComputerTest,
                         ::testing::Values(ReplayCase{"2", "hard", kPersonStarts},
                                           ReplayCase{"1", "easy", kPersonStarts},
                                           ReplayCase{"both", "normal", "wait 3000\nend\n"}),
                         case_name<ReplayCase>);

// Whether `key` changes the course or the speed of the cycle it belongs to.
bool changes_own_cycle(char key, const game::Cycle cycles[2]) {
  static constexpr const char* kKeys[2] = {"WDZAQE", "862479"};  // up right down left slower faster
  for (int player = 0; player < 2; ++player) {
    const char* at = std::strchr(kKeys[player], key);
    if (at == nullptr) continue;
    const game::Cycle& cycle = cycles[player];
    const int index = static_cast<int>(at - kKeys[player]);
    if (index < 4) return cycle.direction != index + 1;  // directions 1 up .. 4 left
    return index == 4 ? cycle.speed > 1 : cycle.speed < 3;
  }
  return false;
}

// The one-key-a-step rule and the other rules of typing, over whole runs in
// which a person also types (a lower-case letter now and then, which the game
// ignores but which takes the step's poll). Every key it types in play
// changes its own cycle's course or speed: none only takes the poll.
struct TypingCase {
  const char* computer;
  const char* level;
};

class TypingRulesTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypingRulesTest, TypesAsAPlayerWould) {
  std::string script = "key Enter\n";
  for (int i = 0; i < 60; ++i) script += "wait 7\nkey x\nkey x\n";
  script += "wait 1500\nend\n";
  const HeadlessRun run = run_with_computer(script, GetParam().computer, GetParam().level);
  const bool both = std::string(GetParam().computer) == "both";
  ASSERT_FALSE(run.typed.empty());
  for (std::size_t s = 0; s < run.typed.size(); ++s) {
    // With both, one source steers the two cycles, taking turns.
    const int player = both ? 0 : std::stoi(GetParam().computer);
    const std::string own = player == 1 ? "WZADQE" : player == 2 ? "824679" : "WZADQE824679";
    std::uint64_t last_poll = ~std::uint64_t{0};
    int in_play = 0;
    for (const Typed& t : run.typed[s]) {
      if (t.flow != game::FlowState::StepLoop) {
        // Only the attract mode answers prompts, at a rest.
        EXPECT_TRUE(both) << "a key at a prompt";
        EXPECT_TRUE(t.at.resting);
        continue;
      }
      ++in_play;
      EXPECT_TRUE(t.at.before_poll);
      EXPECT_EQ(t.waiting_before, 0u) << "typed while a key waited";
      EXPECT_NE(t.at.polls_done, last_poll) << "two keys for one poll";
      last_poll = t.at.polls_done;
      ASSERT_EQ(t.key.size(), 1u);
      EXPECT_NE(own.find(t.key[0]), std::string::npos) << "key " << t.key << " is not its own";
      EXPECT_TRUE(changes_own_cycle(t.key[0], t.cycles))
          << "key " << t.key << " changes nothing for its cycle (directions "
          << t.cycles[0].direction << ", " << t.cycles[1].direction << "; speeds "
          << t.cycles[0].speed << ", " << t.cycles[1].speed << ", poll " << t.at.polls_done << ")";
    }
    EXPECT_GT(in_play, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, TypingRulesTest,
                         ::testing::Values(TypingCase{"1", "hard"}, TypingCase{"2", "normal"},
                                           TypingCase{"2", "easy"}, TypingCase{"both", "normal"},
                                           TypingCase{"both", "hard"}),
                         case_name<TypingCase>);

}  // namespace
