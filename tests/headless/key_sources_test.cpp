// Key sources beside the script in a headless run: they are asked at the
// same calls, after the script; their keys reach the same type-ahead and the
// recorder; and a run whose script has ended goes on while a source answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/headless/headless_host.hpp"
#include "keys/key_source.hpp"
#include "run/run.hpp"
#include "services/machine.hpp"

namespace {

using hosts::common::MemorySink;
using hosts::common::parse_script;
using hosts::headless::HeadlessHost;
using keys::HostMoment;
using services::Keystroke;
using services::Machine;
using services::ProgramEnd;

// A source that types what its rule says at each call and remembers the calls.
class RuleSource final : public keys::KeySource {
 public:
  using Rule = std::function<std::string(const HostMoment&)>;
  // The rule is taken by value and moved in, so the source owns it; whatever a lambda captured by
  // reference must outlive the source.
  explicit RuleSource(Rule rule) : rule_(std::move(rule)) {}
  // The call is noted before the rule runs, so calls also holds the moments at which nothing was
  // typed. An empty string types nothing, and a longer one is typed in order, one keystroke for
  // each character. What type returns is ignored, so a dropped key goes unnoticed here.
  void at_moment(const HostMoment& now, const Machine&, keys::KeySink& sink) override {
    calls.push_back(now);
    for (char c : rule_(now)) sink.type(Keystroke::character(static_cast<std::uint8_t>(c)));
  }
  std::vector<HostMoment> calls;

 private:
  Rule rule_;
};

// Keys and Break go into one string, with '!' for Break, so a test can check their order in a
// single comparison.
class Listener final : public keys::KeyListener {
 public:
  void key_typed(const Keystroke& k) override { heard += static_cast<char>(k.code); }
  void break_pressed() override { heard += '!'; }
  std::string heard;
};

// Sixteen keys are typed where 15 fit: the last type returns false, yet the listener hears all 16.
// Break still gets through to a full type-ahead, and it sets the break note without adding to the
// keys waiting.
TEST(TypeAheadTest, TypesIntoTheMachineAndTellsTheListenerEvenOfADroppedKey) {
  services::NullHost null_host;
  Machine machine(null_host);
  keys::TypeAhead type_ahead(machine);
  Listener listener;
  type_ahead.listen(&listener);
  std::vector<bool> taken;
  for (int i = 0; i < 16; ++i) taken.push_back(type_ahead.type(Keystroke::character('A')));
  type_ahead.press_break();
  EXPECT_EQ(std::count(taken.begin(), taken.end(), true), 15);
  EXPECT_FALSE(taken.back());
  EXPECT_EQ(listener.heard, std::string(16, 'A') + "!");
  EXPECT_TRUE(machine.break_note());
  EXPECT_EQ(machine.keys_waiting(), 15u);
}

// One poll has been made, but polls_done is 0 at KeyPoll: that moment stands before the poll under
// way and leaves it out of the count.
TEST(HostMomentTest, OnlyTheKeyPollPointIsBeforeAPoll) {
  services::NullHost null_host;
  Machine machine(null_host);
  machine.poll_key();
  const HostMoment before = HostMoment::at_pace(machine, services::PacePoint::KeyPoll);
  EXPECT_TRUE(before.before_poll);
  EXPECT_EQ(before.polls_done, 0u);
  EXPECT_FALSE(HostMoment::at_pace(machine, services::PacePoint::Pause).before_poll);
  EXPECT_FALSE(HostMoment::at_rest(machine).before_poll);
  EXPECT_TRUE(HostMoment::at_rest(machine).resting);
}

// Both keys are typed before the first poll returns, W by the script and then D by the source, so
// the first poll takes W and D is left for the second. Were the source asked first, D would come
// out first.
TEST(HeadlessSourcesTest, ASourceTypesAfterTheScriptAtTheSameCall) {
  const auto script = parse_script("key W", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  RuleSource source([](const HostMoment& now) { return now.polls_done == 0 ? "D" : ""; });
  run.add_host_source(source);
  Machine machine(host);
  EXPECT_EQ(machine.poll_key(), "W");
  EXPECT_EQ(machine.poll_key(), "D");
  ASSERT_FALSE(source.calls.empty());
  EXPECT_TRUE(source.calls.front().before_poll);
}

// Polls 1 and 3 find nothing and the rest after each brings a Y, which polls 2 and 4 read. Poll 5
// is empty again, and the rest after it gets no answer, so the run ends there.
TEST(HeadlessSourcesTest, ARunWithNoScriptLeftGoesOnWhileASourceAnswersAtRests) {
  const auto script = parse_script("", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  // Declared before the source, whose rule holds a reference to it.
  int answers = 0;
  RuleSource source([&](const HostMoment& now) {
    if (!now.resting || answers == 2) return "";
    ++answers;
    return "Y";
  });
  run.add_host_source(source);
  Machine machine(host);
  std::string seen;
  try {
    // Five turns are enough; the bound only keeps a run that fails to end from looping forever.
    for (int i = 0; i < 10; ++i) {
      const std::string key = machine.poll_key();
      seen += key;
      if (key.empty()) machine.rest_between_polls();
    }
    FAIL() << "the run should end once nobody answers";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::HostStopped);
  }
  EXPECT_EQ(seen, "YY");
}

// W is typed at the first poll and D at the second, when one poll is done, so the recording must
// put "wait 1" between them.
TEST(HeadlessSourcesTest, TheRecorderHearsEverySourcesKeys) {
  const auto script = parse_script("key W", "t");
  MemorySink outputs;
  // Stands before the run because the settings hand the run only a pointer to it.
  hosts::common::StringTextOut recording;
  run::RunSettings settings;
  settings.recording = &recording;
  settings.recording_header = "test";
  run::Run run(settings);
  HeadlessHost host(script, outputs, run);
  RuleSource source([](const HostMoment& now) { return now.polls_done == 1 ? "D" : ""; });
  run.add_host_source(source);
  Machine machine(host);
  machine.poll_key();
  machine.poll_key();
  machine.poll_key();
  const std::string text = recording.text();
  EXPECT_NE(text.find("key W\n"), std::string::npos) << text;
  EXPECT_NE(text.find("wait 1\nkey D\n"), std::string::npos) << text;
}

}  // namespace
