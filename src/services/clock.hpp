// The emulated clock. The game never reads a clock: everything it does costs
// emulated time, counted here in nanoseconds, and a host maps that onto real
// time (or ignores it, as the headless host does). No real time is read here.
#pragma once

#include <cstdint>

namespace services {

using EmulatedNs = std::int64_t;

// Fixed costs of the few operations whose length a player perceives.
inline constexpr EmulatedNs kNsPerCount = 1'000'000;         // one idle_pause count: 1 ms
inline constexpr EmulatedNs kDrawCircleCostNs = 20'000'000;  // 40 rings take 0.8 s
inline constexpr EmulatedNs kPlayToneCostNs = 2'500'000;     // each chirp click sounds 2.5 ms

// The PC timer: an input clock of 1,193,180 Hz; one clock tick is 65,536
// input cycles (about 18.2 a second); tone lengths count in 1/32 tick, which
// is exactly 2,048 input cycles.
inline constexpr std::int64_t kTimerInputHz = 1'193'180;
inline constexpr std::int64_t kCyclesPerToneUnit = 2'048;

// Emulated length of `units` 1/32-tick units, rounded to the nearest ns.
constexpr EmulatedNs tone_units_to_ns(std::int64_t units) {
  return (units * kCyclesPerToneUnit * 1'000'000'000 + kTimerInputHz / 2) / kTimerInputHz;
}

class EmulatedClock {
 public:
  EmulatedNs now_ns() const { return now_ns_; }
  void advance_ns(EmulatedNs ns) { now_ns_ += ns; }
  void advance_to_ns(EmulatedNs at_ns) {
    if (at_ns > now_ns_) now_ns_ = at_ns;
  }

 private:
  EmulatedNs now_ns_ = 0;
};

}  // namespace services
