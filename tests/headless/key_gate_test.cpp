// A gate in a headless run: the script's keys go to the gate's sink instead
// of the type-ahead, every call waits (serving the gate) until it opens, the
// other sources type only after it opened, and at a rest the gate, not the
// script, decides whether the run ends.
#include "keys/key_gate.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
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

// A gate that stays shut for `shut_for` serves at every call, keeps the keys
// typed into it, and ends the run at a rest where the script has run out.
class CountingGate final : public keys::KeyGate, public keys::KeySink {
 public:
  explicit CountingGate(int shut_for) : shut_for_(shut_for) {}
  bool open(const HostMoment& now, const Machine&, keys::LocalTyping typing) override {
    if (asked.empty() || !(asked.back() == now)) {
      asked.push_back(now);
      serves_here_ = 0;
    }
    if (now.resting && typing == keys::LocalTyping::Never) {
      throw ProgramEnd{ProgramEnd::Reason::HostStopped, 7, "gate ended it"};
    }
    return serves_here_ >= shut_for_;
  }
  bool serve(std::chrono::nanoseconds) override {
    ++serves_here_;
    ++serves;
    return true;
  }
  bool type(const Keystroke& keystroke) override {
    typed += static_cast<char>(keystroke.code);
    return true;
  }
  void press_break() override { typed += '!'; }

  std::vector<HostMoment> asked;
  std::string typed;
  int serves = 0;

 private:
  int shut_for_;
  int serves_here_ = 0;
};

// A source that notes whether the gate had opened when it was called.
class Witness final : public keys::KeySource {
 public:
  explicit Witness(const CountingGate& gate) : gate_(gate) {}
  void at_moment(const HostMoment&, const Machine&, keys::KeySink&) override {
    serves_seen.push_back(gate_.serves);
  }
  std::vector<int> serves_seen;

 private:
  const CountingGate& gate_;
};

TEST(KeyGate, ScriptKeysGoToTheGateAndEveryCallWaitsForItBeforeTheSources) {
  const auto script = parse_script("key D\nwait 1\nkey Break\nkey W", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  CountingGate gate(2);
  Witness witness(gate);
  run.hold_at(gate, gate);
  run.add_host_source(witness);
  Machine machine(host);
  // The type-ahead stays empty: the keys went to the gate.
  EXPECT_EQ(machine.poll_key(), "");
  EXPECT_EQ(machine.poll_key(), "");
  EXPECT_EQ(gate.typed, "D!W");
  ASSERT_EQ(gate.asked.size(), 2u);
  EXPECT_TRUE(gate.asked[0].before_poll);
  // Each call served the gate twice before the source was asked.
  EXPECT_EQ(witness.serves_seen, (std::vector<int>{2, 4}));
}

TEST(KeyGate, AtARestTheGateDecidesWhetherARunWithoutScriptEnds) {
  const auto script = parse_script("key N", "t");
  MemorySink outputs;
  run::Run run;
  HeadlessHost host(script, outputs, run);
  CountingGate gate(0);
  run.hold_at(gate, gate);
  Machine machine(host);
  EXPECT_EQ(machine.poll_key(), "");
  try {
    machine.rest_between_polls();
    FAIL() << "the rest should have ended the run";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_status, 7);  // the gate's ending, not the script's
  }
  EXPECT_TRUE(gate.asked.back().resting);
}

}  // namespace
