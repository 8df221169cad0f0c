// The headless host's timing of script commands, driven by the machine's own
// calls the way the game makes them: which poll sees a key after `wait N`,
// when `idle` lets the script go on, when the run ends, and how an output
// that cannot be written stops it.
#include "hosts/headless/headless_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/headless/headless_session.hpp"
#include "run/run.hpp"
#include "services/machine.hpp"

namespace {

using hosts::common::MemorySink;
using hosts::common::OutputError;
using hosts::common::OutputSink;
using hosts::common::parse_script;
using hosts::headless::HeadlessHost;
using services::Machine;
using services::ProgramEnd;

// One poll as the game's wait for a key makes it: poll, and rest when it
// found nothing. Returns what the poll returned.
std::string wait_key_once(Machine& machine) {
  std::string key = machine.poll_key();
  if (key.empty()) machine.rest_between_polls();
  return key;
}

struct WaitCase {
  const char* script;
  std::vector<std::string> polls;  // what the step polls (no rests) return
};

void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.script);
}

class WaitTest : public testing::TestWithParam<WaitCase> {};

// Steps of play poll without resting, so only `wait` can time a key there.
TEST_P(WaitTest, KeysAfterAWaitReachThePollAfterTheLastOneWaitedFor) {
  const auto script = parse_script(GetParam().script, "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < GetParam().polls.size(); ++i) seen.push_back(machine.poll_key());
  EXPECT_EQ(seen, GetParam().polls);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, WaitTest,
    testing::Values(WaitCase{"key D", {"D", ""}}, WaitCase{"wait 0\nkey D", {"D", ""}},
                    WaitCase{"wait 1\nkey D", {"", "D", ""}},
                    WaitCase{"wait 3\nkey D\nkey W", {"", "", "", "D", "W", ""}},
                    WaitCase{"key A\nwait 2\nkey Z", {"A", "", "Z"}},
                    WaitCase{"wait 1\nwait 1\nkey E", {"", "", "E"}},
                    WaitCase{"key Break\nkey N", {"\x03", "N"}}));

TEST(HeadlessHost, IdleWaitsForAnEmptyPollInAWaitForAKey) {
  const auto script = parse_script("idle\nkey N\nidle\nkey Enter", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  // Polls without rests (steps of play, key discards) do not answer idle.
  EXPECT_EQ(machine.poll_key(), "");
  EXPECT_EQ(machine.poll_key(), "");
  // The first empty poll of a wait for a key does; N comes with the next.
  EXPECT_EQ(wait_key_once(machine), "");
  EXPECT_EQ(wait_key_once(machine), "N");
  // The second idle needs a rest of its own, not the one that ran the first.
  EXPECT_EQ(wait_key_once(machine), "");
  EXPECT_EQ(wait_key_once(machine), "\r");
  EXPECT_EQ(host.commands_done(), 4u);
}

struct IdleCase {
  const char* name;
  const char* script;
  std::vector<std::string> polls;  // what a prompt's polls return, one wait_key_once each
};

void PrintTo(const IdleCase& c, std::ostream* out) {
  *out << c.name;
}

class IdleAfterAKey : public testing::TestWithParam<IdleCase> {};

// A key typed at a rest is still unread there: the idle after it needs a
// rest that comes after the poll that reads it.
TEST_P(IdleAfterAKey, IsAnsweredOnlyByARestAfterThePollThatReadTheKey) {
  const auto script = parse_script(GetParam().script, "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < GetParam().polls.size(); ++i) seen.push_back(wait_key_once(machine));
  EXPECT_EQ(seen, GetParam().polls);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, IdleAfterAKey,
    testing::Values(
        IdleCase{"IdleThenKeyThenIdle", "idle\nkey N\nidle\nkey Y", {"", "N", "", "Y"}},
        IdleCase{"WaitEndingAtARest", "wait 1\nkey W\nidle\nkey Y", {"", "W", "", "Y"}},
        // A wait in moments ends at a pace point unless it is 0 long.
        IdleCase{"WaitInMomentsEndingAtARest",
                 "wait 1\nwait 0 moments\nkey W\nidle\nkey Y",
                 {"", "W", "", "Y"}},
        IdleCase{"BreakAtARest", "wait 1\nkey Break\nidle\nkey N", {"", "\x03", "", "N"}},
        IdleCase{"TwoKeysThenIdle", "wait 1\nkey A\nkey B\nidle\nkey C", {"", "A", "B", "", "C"}},
        // With no key since the rest, the rest that ended the wait answers.
        IdleCase{"WaitThenIdleAlone", "wait 1\nidle\nkey Y", {"", "Y"}}),
    [](const testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });

// The whole game: the title question takes A, the start prompt W (which
// starts round 1); the idle lasts until round 2's start prompt, after the
// round nobody steers has crashed, and only there is Y typed.
TEST(HeadlessHost, AnIdleAfterTheStartKeyLastsUntilTheNextPrompt) {
  const hosts::headless::ScriptRun run =
      hosts::headless::run_script_text("key A\nwait 5\nkey W\nidle\nkey Y\n");
  ASSERT_EQ(run.exit_status, 0) << run.error_line;
  const std::size_t crash = run.trace.find("CRASHED!");
  const std::size_t y = run.trace.find(R"({"op":"poll_key","result":"Y"})");
  ASSERT_NE(crash, std::string::npos);
  ASSERT_NE(y, std::string::npos);
  EXPECT_LT(crash, y);
  // Y started round 2; the run ended at round 3's prompt, with nothing left.
  EXPECT_EQ(run.state.rounds_started, 3);
}

TEST(HeadlessHost, AWaitStartedAtARestCountsOnlyThePollsAfterIt) {
  // The way a round is scripted: the start key at the resting prompt, then
  // a wait that the prompt's own poll is the first of.
  const auto script = parse_script("idle\nkey Enter\nwait 3\nkey W", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  EXPECT_EQ(wait_key_once(machine), "");
  EXPECT_EQ(wait_key_once(machine), "\r");  // the prompt's poll
  EXPECT_EQ(machine.poll_key(), "");        // step 1
  EXPECT_EQ(machine.poll_key(), "");        // step 2
  EXPECT_EQ(machine.poll_key(), "W");       // step 3
}

TEST(HeadlessHost, AWaitInMomentsCountsEveryPacePointNotOnlyPolls) {
  const auto script = parse_script("wait 2 moments\nkey Break", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  EXPECT_EQ(machine.poll_key(), "");  // moment 1: the wait begins
  machine.idle_pause(50);             // moment 2
  EXPECT_FALSE(machine.break_note());
  machine.idle_pause(50);  // moment 3: two moments on
  EXPECT_TRUE(machine.break_note());
}

TEST(HeadlessHost, EndsTheRunWhenTheGameWaitsWithNothingLeftToType) {
  const auto script = parse_script("key N", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  EXPECT_EQ(wait_key_once(machine), "N");
  EXPECT_EQ(machine.poll_key(), "");  // a step of play goes on
  try {
    machine.rest_between_polls();
    FAIL() << "the run went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::HostStopped);
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_TRUE(end.message.empty());
  }
}

TEST(HeadlessHost, EndStopsTheRunAtOnceWhereItStandsWithStatusZero) {
  const auto script = parse_script("key N\nwait 2\nend\nkey D", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  EXPECT_EQ(machine.poll_key(), "N");
  machine.idle_pause(10);  // the first moment after poll 1: one more to go
  EXPECT_EQ(machine.poll_key(), "");
  try {
    machine.idle_pause(10);
    FAIL() << "the run went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::HostStopped);
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_TRUE(end.message.empty());
  }
  EXPECT_EQ(machine.keys_waiting(), 0u) << "nothing after the end is typed";
  EXPECT_EQ(host.commands_done(), 3u);
}

TEST(HeadlessHost, AWaitForAKeyStillTakesTheKeysTypedAtItsLastRest) {
  // The script runs out while typing at a rest: the key must still be read.
  const auto script = parse_script("idle\nkey Y", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  EXPECT_EQ(wait_key_once(machine), "");
  EXPECT_EQ(machine.poll_key(), "Y");
  EXPECT_THROW(wait_key_once(machine), ProgramEnd);
}

TEST(HeadlessHost, WritesShotsAndDumpsOfTheScreenAsItIsThen) {
  const auto script = parse_script("dump a.json\nshot a.png\nidle\ndump b.json", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  machine.set_graphics_screen();
  EXPECT_EQ(machine.poll_key(), "");
  machine.set_text_screen();
  machine.rest_between_polls();
  ASSERT_EQ(outputs.files().size(), 3u);
  EXPECT_NE(outputs.files().at("a.json").find("\"screen\": \"graphics\""), std::string::npos);
  EXPECT_EQ(outputs.files().at("a.png").substr(1, 3), "PNG");
  EXPECT_NE(outputs.files().at("b.json").find("\"screen\": \"text\""), std::string::npos);
}

class RefusingSink : public OutputSink {
 public:
  void write(const std::string& path, std::string_view) override {
    throw OutputError("cannot write " + path + ": Permission denied");
  }
};

TEST(HeadlessHost, AnOutputThatCannotBeWrittenEndsTheRunNamingTheScriptLine) {
  const auto script =
      parse_script("key N\n\n# the arena\nshot /no/such/dir/a.png\nkey D", "run.txt");
  RefusingSink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  Machine machine(host);
  try {
    machine.poll_key();
    FAIL() << "the run went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::HostStopped);
    EXPECT_EQ(end.exit_status, 2);
    EXPECT_EQ(end.message, "zepra: run.txt:4: cannot write /no/such/dir/a.png: Permission denied");
  }
}

}  // namespace
