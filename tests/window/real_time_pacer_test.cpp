// The emulated clock against real time: the pace percentage, the first
// anchor, small debts kept and large ones forgiven, and the inverse mapping
// that places sound.
#include "hosts/common/real_time_pacer.hpp"

#include <gtest/gtest.h>

namespace {

using hosts::common::RealTimePacer;

constexpr std::int64_t kMs = 1'000'000;

TEST(Pacer, FirstCallAnchorsEmulatedTimeToNow) {
  RealTimePacer pacer(100);
  EXPECT_FALSE(pacer.anchored());
  EXPECT_EQ(pacer.due_real_ns(7 * kMs, 1000 * kMs), 1000 * kMs);
  EXPECT_TRUE(pacer.anchored());
  EXPECT_EQ(pacer.due_real_ns(57 * kMs, 1000 * kMs), 1050 * kMs);
}

TEST(Pacer, PacePercentScalesEveryLength) {
  struct Case {
    int percent;
    std::int64_t step_real_ns;  // the real length of one 50 ms step of play
  };
  for (const Case c : {Case{100, 50 * kMs}, Case{200, 25 * kMs}, Case{50, 100 * kMs},
                       Case{400, 12'500'000}, Case{1, 5000 * kMs}}) {
    RealTimePacer pacer(c.percent);
    pacer.anchor(0, 0);
    EXPECT_EQ(pacer.due_real_ns(50 * kMs, 0), c.step_real_ns) << c.percent << "%";
    EXPECT_EQ(pacer.real_length_ns(50 * kMs), c.step_real_ns) << c.percent << "%";
  }
}

TEST(Pacer, SmallDebtIsCaughtUpNotForgiven) {
  RealTimePacer pacer(100);
  pacer.anchor(0, 0);
  // 200 ms late: the due time stays in the past, so the caller does not sleep
  // until the game has caught up.
  EXPECT_EQ(pacer.due_real_ns(50 * kMs, 250 * kMs), 50 * kMs);
  EXPECT_EQ(pacer.due_real_ns(100 * kMs, 250 * kMs), 100 * kMs);
}

TEST(Pacer, LargeDebtIsDroppedRatherThanRaced) {
  RealTimePacer pacer(100);
  pacer.anchor(0, 0);
  // The process was stopped: 250 ms of debt and a nanosecond more is
  // dropped, and the pace starts afresh from now.
  const std::int64_t resumed = 300 * kMs + 1;
  EXPECT_EQ(pacer.due_real_ns(50 * kMs, resumed), resumed);
  EXPECT_EQ(pacer.due_real_ns(100 * kMs, resumed), resumed + 50 * kMs);
}

TEST(Pacer, DebtOfExactlyTheLimitIsKept) {
  RealTimePacer pacer(100);
  pacer.anchor(0, 0);
  // 250 ms behind is still caught up.
  EXPECT_EQ(pacer.due_real_ns(50 * kMs, 300 * kMs), 50 * kMs);
}

TEST(Pacer, ReanchoringAfterAWaitForgetsTheTimeSpentWaiting) {
  RealTimePacer pacer(100);
  pacer.anchor(0, 0);
  // The game waited 10 s at a prompt with its clock standing still.
  pacer.anchor(300 * kMs, 10'000 * kMs);
  EXPECT_EQ(pacer.due_real_ns(350 * kMs, 10'000 * kMs), 10'050 * kMs);
}

TEST(Pacer, EmulatedAtIsTheInverseAtAnyPace) {
  for (const int percent : {25, 100, 300}) {
    RealTimePacer pacer(percent);
    pacer.anchor(5000 * kMs, 1000 * kMs);
    const std::int64_t real = pacer.due_real_ns(5600 * kMs, 1000 * kMs);
    EXPECT_EQ(pacer.emulated_at(real), 5600 * kMs) << percent << "%";
  }
}

TEST(Pacer, PaceOutsideTheOptionRangeIsHeldToIt) {
  RealTimePacer too_slow(0);
  too_slow.anchor(0, 0);
  EXPECT_EQ(too_slow.real_length_ns(kMs), 100 * kMs);
  RealTimePacer too_fast(1'000'000);
  too_fast.anchor(0, 0);
  EXPECT_EQ(too_fast.real_length_ns(100 * kMs), kMs);
}

}  // namespace
