// The run: who types in which order, where the host's own keys go, and
// what its end closes, in which order.
#include "run/run.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/replay_seek.hpp"
#include "hosts/common/text_out.hpp"
#include "keys/host_moment.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace {

using keys::HostMoment;
using services::Keystroke;
using services::Machine;
using services::ProgramEnd;

// Types its letter at every call.
class Letter final : public keys::KeySource {
 public:
  explicit Letter(char letter) : letter_(letter) {}
  void at_moment(const HostMoment&, const Machine&, keys::KeySink& sink) override {
    sink.type(Keystroke::character(static_cast<std::uint8_t>(letter_)));
  }

 private:
  char letter_;
};

// A peer that keeps what this side typed, always lets the game go on,
// types its own letter and notes its goodbye.
class FakePeer final : public run::Peer, keys::KeySink, keys::KeyGate {
 public:
  explicit FakePeer(std::vector<std::string>& events) : events_(events) {}
  keys::KeySink& sink() override { return *this; }
  keys::KeyGate& gate() override { return *this; }
  keys::KeySource& source() override { return letter_; }
  std::string status() const override { return "connected"; }
  void finish() override { events_.push_back("peer finished"); }

  bool type(const Keystroke& keystroke) override {
    events_.push_back("sent " + keystroke.key_string());
    return true;
  }
  void press_break() override { events_.push_back("sent Break"); }
  bool open(const HostMoment&, const Machine&, keys::LocalTyping) override { return true; }
  bool serve(std::chrono::nanoseconds) override { return false; }

 private:
  std::vector<std::string>& events_;
  Letter letter_{'P'};
};

// Lets the run's sources type at the first pace point and ends the run at
// the second, as a closed window does.
class StoppingHost final : public services::Host {
 public:
  explicit StoppingHost(run::Run& run) : run_(run) {}
  void keep_pace(Machine& machine, services::PacePoint point) override {
    if (++calls_ == 2) throw ProgramEnd{ProgramEnd::Reason::HostStopped, 0, {}};
    const HostMoment now = HostMoment::at_pace(machine, point);
    run_.call_began(now);
    run_.sources_type(now, machine);
  }
  void wait_for_input(Machine&) override {}
  void program_ended(const Machine&) override {}

 private:
  run::Run& run_;
  int calls_ = 0;
};

std::string typed_keys(Machine& machine) {
  std::string keys;
  while (machine.keys_waiting() > 0) keys += machine.poll_key();
  return keys;
}

TEST(RunSources, TypeInTheirFixedOrderWhicheverJoinedFirst) {
  std::vector<std::string> events;
  hosts::common::StringTextOut recording;
  run::RunSettings settings;
  settings.recording = &recording;
  run::Run run(settings);
  run.go_online(std::make_unique<FakePeer>(events));
  run.add_player(std::make_unique<Letter>('C'));
  Letter host_source('H');
  run.add_host_source(host_source);

  services::NullHost null_host;
  Machine machine(null_host);
  const HostMoment now = HostMoment::at_pace(machine, services::PacePoint::KeyPoll);
  run.call_began(now);
  // Online, the host's own typist types to the peer, not the machine.
  run.typist_sink(machine).type(Keystroke::character('W'));
  run.sources_type(now, machine);
  // The host's sources, then the players, then the peer; the recorder
  // heard every one of them at the type-ahead.
  EXPECT_EQ(recording.text(), "key H\nkey C\nkey P\n");
  EXPECT_EQ(typed_keys(machine), "HCP");
  EXPECT_EQ(events, std::vector<std::string>{"sent W"});
}

TEST(RunSources, OfflineTheTypistTypesIntoTheMachine) {
  run::Run run;
  services::NullHost null_host;
  Machine machine(null_host);
  EXPECT_EQ(run.gate(), nullptr);
  run.typist_sink(machine).type(Keystroke::character('W'));
  EXPECT_EQ(typed_keys(machine), "W");
}

void polls_twice(Machine& machine, game::GameState&) {
  machine.poll_key();
  machine.poll_key();
  machine.end_program();
}

TEST(RunPlay, EndsTheRecordingAndTheTraceThenThePlayersThenThePeer) {
  std::vector<std::string> events;
  hosts::common::StringTextOut trace;
  hosts::common::StringTextOut recording;
  run::RunSettings settings;
  settings.trace = &trace;
  settings.recording = &recording;
  settings.recording_header = "test";
  settings.program = &polls_twice;
  run::Run run(settings);
  run.when_over([&] {
    // Both are whole by the time a player ends.
    events.push_back("players over, recording " + recording.text() + "trace " + trace.text());
  });
  run.go_online(std::make_unique<FakePeer>(events));
  StoppingHost host(run);
  const hosts::common::RunEnd end = run.play(host);
  EXPECT_EQ(end.end.reason, ProgramEnd::Reason::HostStopped);
  EXPECT_EQ(end.exit_status, 0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0],
            "players over, recording # test\nkey P\nend\n"
            "trace {\"op\":\"poll_key\",\"result\":\"P\"}\n");
  EXPECT_EQ(events[1], "peer finished");
}

TEST(RunPlay, ReportsAProgramThatReturnsAsAnInternalError) {
  run::RunSettings settings;
  settings.program = [](Machine&, game::GameState& state) { state.rounds_started = 3; };
  run::Run run(settings);
  services::NullHost host;
  const hosts::common::RunEnd end = run.play(host);
  EXPECT_EQ(end.exit_status, services::kExitFailure);
  EXPECT_EQ(end.error_line, "zepra: internal error: the program returned without ending");
  EXPECT_EQ(run.state().rounds_started, 3);
}

// A replay's host, as far as seeking goes: at every pace point it notes
// whether the call was shown or passed silently (and where it landed), and
// at the fourth call of the first run it seeks back to the second moment.
class SeekingHost final : public services::Host {
 public:
  explicit SeekingHost(run::Run& run) : run_(run) {}
  void keep_pace(Machine& machine, services::PacePoint point) override {
    run_.call_began(HostMoment::at_pace(machine, point));
    bool landed = false;
    const bool silent = run_.passes_silently(machine, landed);
    calls += (silent ? "s" : landed ? "L" : "+") + std::to_string(machine.moments()) + " ";
    if (!sought_ && machine.moments() == 3) {
      sought_ = true;
      throw hosts::common::RunAgainTo{hosts::common::SeekTarget::at_moment(2)};
    }
  }
  void wait_for_input(Machine&) override {}
  void program_ended(const Machine&) override {}
  std::string calls;

 private:
  run::Run& run_;
  bool sought_ = false;
};

void polls_five_times(Machine& machine, game::GameState& state) {
  ++state.rounds_started;
  for (int i = 0; i < 5; ++i) machine.poll_key();
  machine.end_program();
}

std::string straight_trace() {
  hosts::common::StringTextOut trace;
  run::RunSettings settings;
  settings.trace = &trace;
  settings.program = &polls_five_times;
  run::Run run(settings);
  services::NullHost host;
  run.play(host);
  return trace.text();
}

TEST(RunSeek, AGoBackPlaysAgainSilentlyToTheTargetAndTracesEachCallOnce) {
  hosts::common::StringTextOut trace;
  run::RunSettings settings;
  settings.trace = &trace;
  settings.program = &polls_five_times;
  run::Run run(settings);
  SeekingHost host(run);
  int agains = 0;
  const hosts::common::RunEnd end = run.play(host, [&](const hosts::common::RunAgainTo& again) {
    ++agains;
    run.run_silently_to(again.target);
  });
  EXPECT_EQ(end.end.reason, ProgramEnd::Reason::Normal);
  EXPECT_EQ(agains, 1);
  // The second run starts on a fresh state and passes the calls before
  // the target silently; the call at the target lands.
  EXPECT_EQ(host.calls, "+1 +2 +3 s1 L2 +3 +4 +5 ");
  EXPECT_EQ(run.state().rounds_started, 1);
  EXPECT_FALSE(run.silent());
  EXPECT_EQ(trace.text(), straight_trace());
}

TEST(RunSeek, TheCallerMayHaveTheTraceHearARerunAgain) {
  hosts::common::StringTextOut trace;
  run::RunSettings settings;
  settings.trace = &trace;
  settings.program = &polls_five_times;
  settings.trace_every_rerun = true;
  run::Run run(settings);
  SeekingHost host(run);
  run.play(host,
           [&](const hosts::common::RunAgainTo& again) { run.run_silently_to(again.target); });
  // The first run's two polls before the seek, then the second run's five.
  EXPECT_EQ(straight_trace(),
            "{\"op\":\"poll_key\",\"result\":\"\",\"repeat\":5}\n{\"op\":\"end_program\"}\n");
  EXPECT_EQ(trace.text(),
            "{\"op\":\"poll_key\",\"result\":\"\",\"repeat\":7}\n{\"op\":\"end_program\"}\n");
}

}  // namespace

// A spectator come late: what its peer says to catch up to, the run passes
// silently, from the call it is said at.
class LatePeer final : public run::Peer, keys::KeySink, keys::KeyGate {
 public:
  keys::KeySink& sink() override { return *this; }
  keys::KeyGate& gate() override { return *this; }
  keys::KeySource& source() override { return letter_; }
  std::string status() const override { return "watching"; }
  void finish() override {}
  std::optional<hosts::common::SeekTarget> catch_up() override {
    if (++asked_ != 2) return std::nullopt;
    return hosts::common::SeekTarget::at_moment(4);
  }
  bool type(const Keystroke&) override { return true; }
  void press_break() override {}
  bool open(const HostMoment&, const Machine&, keys::LocalTyping) override { return true; }
  bool serve(std::chrono::nanoseconds) override { return false; }

 private:
  int asked_ = 0;
  Letter letter_{'P'};
};

TEST(RunOnline, APeerThatCameLateRunsSilentlyToWhereItCatchesUp) {
  run::Run run;
  run.go_online(std::make_unique<LatePeer>());
  HostMoment at{};
  at.moment = 1;
  run.call_began(at);
  EXPECT_FALSE(run.silent()) << "nothing to catch up to yet";
  at.moment = 2;
  run.call_began(at);
  EXPECT_TRUE(run.silent());
}
