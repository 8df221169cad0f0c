// The input delay follows the round trip measured from echoed stamps: up at
// once, down only once the lower figure has held for a while.
#include "online/link_timing.hpp"

#include <gtest/gtest.h>

namespace {

using online::LinkTiming;
using online::Update;
using namespace std::chrono_literals;

// `count` updates a heartbeat apart whose echo says the round trip was
// `round_trip_ms`; returns the time after the last.
LinkTiming::Clock::time_point hear(LinkTiming& timing, LinkTiming::Clock::time_point at,
                                   std::uint32_t& number, std::uint32_t round_trip_ms, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t now_ms = 10'000 + number * 200;
    Update update;
    update.update_number = ++number;
    update.stamp_ms = now_ms;
    update.echo_ms = now_ms - round_trip_ms;
    timing.heard(update, now_ms, at);
    timing.adapt(at);
    at += 200ms;
  }
  return at;
}

TEST(LinkTiming, TheDelayRisesAtOnceAndFallsOnlyAfterTheLowerFigureHeld) {
  LinkTiming timing;
  EXPECT_EQ(timing.round_trip_ms(), -1) << "nothing measured yet";
  timing.handshake_took(20);
  EXPECT_EQ(timing.delay_steps(), 1);
  std::uint32_t number = 0;
  auto at = LinkTiming::Clock::now();
  // A slow link: the delay rises as soon as the smoothed figure asks for
  // more, within a second, long before a fall would be taken.
  at = hear(timing, at, number, 400, 5);
  EXPECT_GT(timing.delay_steps(), 1);
  at = hear(timing, at, number, 400, 40);
  EXPECT_EQ(timing.delay_steps(), LinkTiming::delay_steps_for(400, 0));
  const int high = timing.delay_steps();
  // Fast again: the smoothed figure comes down within a second or two, but
  // the delay waits until the lower one has held for kLowerDelayAfter.
  at = hear(timing, at, number, 20, 10);
  EXPECT_EQ(timing.delay_steps(), high);
  at = hear(timing, at, number, 20, 40);
  EXPECT_EQ(timing.delay_steps(), 1);
}

TEST(LinkTiming, UpdatesSayWhatWasLost) {
  LinkTiming timing;
  auto at = LinkTiming::Clock::now();
  // Every other update of the peer's lost: 500 permille.
  for (std::uint32_t number = 1; number <= 60; number += 2) {
    Update update;
    update.update_number = number;
    update.stamp_ms = number * 20;
    timing.heard(update, number * 20, at);
  }
  Update mine;
  at += 30ms;
  timing.fill_in(mine, at);
  EXPECT_EQ(mine.echo_ms, 59u * 20);
  EXPECT_EQ(mine.echo_age_ms, 30);
  EXPECT_NEAR(mine.loss_permille, 500, 20);
}

}  // namespace
