// The mapping between the machine's emulated clock and real time that keeps
// the game at its real pace: emulated time runs at a chosen percentage of
// real time from an anchor, a debt larger than a quarter second is dropped
// rather than raced off, and waiting at a prompt re-anchors so no debt builds
// up. Pure arithmetic on nanosecond counts: the caller reads the real clock
// and does the sleeping.
#pragma once

#include <cstdint>

#include "services/clock.hpp"

namespace hosts::common {

using RealNs = std::int64_t;  // a monotonic real-time clock, nanoseconds

class RealTimePacer {
 public:
  // Debt beyond this is forgiven: the process was stopped, a window dragged.
  static constexpr RealNs kMostDebtNs = 250'000'000;

  // `pace_percent` (common::kSlowestPacePercent..kFastestPacePercent): emulated time runs at this
  // percentage of real time (100: one emulated millisecond takes one real millisecond).
  explicit RealTimePacer(int pace_percent);

  // From now on emulated `emulated_ns` is real `real_ns`.
  void anchor(services::EmulatedNs emulated_ns, RealNs real_ns);
  bool anchored() const { return anchored_; }

  // The real time at which emulated `emulated_ns` is due. Anchors at the
  // first call; re-anchors (dropping the debt) when `real_now_ns` is more
  // than kMostDebtNs past the due time.
  RealNs due_real_ns(services::EmulatedNs emulated_ns, RealNs real_now_ns);

  // The emulated instant that real `real_ns` stands for (before the anchor,
  // the anchor's instant).
  services::EmulatedNs emulated_at(RealNs real_ns) const;

  // Real time that did not count (a pause): everything due from now on is
  // due `real_ns` later.
  void skip(RealNs real_ns) { anchor_real_ns_ += real_ns; }

  // From now on emulated time runs at `pace_percent` of real time, from
  // emulated `emulated_ns` at real `real_ns`.
  void change_pace(int pace_percent, services::EmulatedNs emulated_ns, RealNs real_ns);
  int pace_percent() const { return pace_percent_; }

  // Emulated nanoseconds as real nanoseconds at this pace (for durations).
  RealNs real_length_ns(services::EmulatedNs emulated_ns) const;

 private:
  int pace_percent_;
  bool anchored_ = false;
  services::EmulatedNs anchor_emulated_ns_ = 0;
  RealNs anchor_real_ns_ = 0;
};

}  // namespace hosts::common
