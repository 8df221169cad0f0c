// The wait at the gate both real-time hosts share: the host's waiting call
// runs until the gate opens, a call that was held goes on with the pace
// anchored afresh (the game stood still, so no debt is owed), and the end
// the gate throws goes on as the host's stop. And which hold is a wait for
// the peer to begin, where Esc gives the wait up.
#include "hosts/common/gate_hold.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "hosts/common/begin_wait.hpp"
#include "services/exit_status.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"
#include "services/service_error.hpp"

namespace {

namespace common = hosts::common;

class NoHost final : public services::Host {
 public:
  void keep_pace(services::Machine&, services::PacePoint) override {}
  void wait_for_input(services::Machine&) override {}
  void program_ended(const services::Machine&) override {}
};

// Opens once it has been asked `shut_for` times in vain; or ends the run.
class CountingGate final : public keys::KeyGate {
 public:
  CountingGate(int shut_for, bool ends) : shut_for_(shut_for), ends_(ends) {}
  bool open(const keys::HostMoment&, const services::Machine&, keys::LocalTyping) override {
    ++asked;
    if (asked <= shut_for_) return false;
    if (ends_) {
      throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 1, "the peer left"};
    }
    return true;
  }
  bool serve(std::chrono::nanoseconds) override { return false; }
  int asked = 0;

 private:
  int shut_for_;
  bool ends_;
};

TEST(GateHold, WaitsUntilTheGateOpensAndAnchorsThePaceAfreshOnlyAfterAHold) {
  struct Case {
    const char* name;
    int shut_for;
    bool ends;
  };
  const Case cases[] = {
      {"open at once", 0, false},
      {"held twice", 2, false},
      {"ended at once", 0, true},
      {"ended after a hold", 1, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    NoHost host;
    services::Machine machine(host);
    CountingGate gate(test.shut_for, test.ends);
    common::RealTimePacer pacer(100);
    // The pace anchored at real 0; the machine stands still meanwhile.
    pacer.anchor(machine.now_ns(), 0);
    bool stopped = false;
    int waits = 0;
    common::RealNs real_now = 5'000'000'000;
    std::optional<bool> held;
    const auto hold = [&] {
      held = common::hold_at_gate(
          gate, keys::HostMoment{}, machine, pacer, stopped,
          [&] {
            ++waits;
            real_now += 100'000'000;
          },
          [&] { return real_now; });
    };
    if (test.ends) {
      EXPECT_THROW(hold(), services::ProgramEnd);
    } else {
      hold();
    }
    EXPECT_EQ(waits, test.shut_for);
    EXPECT_EQ(gate.asked, test.shut_for + 1);
    EXPECT_EQ(stopped, test.ends);
    if (test.ends) continue;
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, test.shut_for > 0);
    // Held, the machine's present stands for the real now; not held, the
    // old anchor stands (real time owed is the pacer's to weigh).
    EXPECT_EQ(pacer.emulated_at(real_now),
              test.shut_for > 0 ? machine.now_ns() : machine.now_ns() + real_now);
  }
}

}  // namespace

namespace {

// Only a hold before the gate ever opened is a wait for the peer to begin;
// a hold the run's end leaves is over too.
TEST(BeginWait, OnlyAHoldBeforeTheGateFirstOpenedWaitsForThePeerToBegin) {
  common::BeginWait wait;
  std::optional<bool> inside;
  const auto hold_ended_by_the_peer = [&] {
    wait.hold([&] {
      inside = wait.waiting();
      throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 1, "the peer left"};
    });
  };
  EXPECT_THROW(hold_ended_by_the_peer(), services::ProgramEnd);
  EXPECT_EQ(inside, std::optional<bool>(true));
  EXPECT_FALSE(wait.waiting());
  // Still never opened: the next hold waits to begin as well, and opens.
  wait.hold([&] { inside = wait.waiting(); });
  EXPECT_EQ(inside, std::optional<bool>(true));
  wait.hold([&] { inside = wait.waiting(); });
  EXPECT_EQ(inside, std::optional<bool>(false));
  const services::ProgramEnd given_up = common::BeginWait::given_up();
  EXPECT_EQ(given_up.exit_status, services::kExitSuccess);
  EXPECT_EQ(given_up.message, "zepra: cancelled before the online match began");
}

}  // namespace
