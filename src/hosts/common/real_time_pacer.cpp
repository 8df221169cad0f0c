// Emulated-to-real time mapping of the window host.
#include "hosts/common/real_time_pacer.hpp"

#include <algorithm>

#include "hosts/common/pace_range.hpp"

namespace hosts::common {

RealTimePacer::RealTimePacer(int pace_percent)
    : pace_percent_(
          std::clamp(pace_percent, common::kSlowestPacePercent, common::kFastestPacePercent)) {}

void RealTimePacer::anchor(services::EmulatedNs emulated_ns, RealNs real_ns) {
  anchored_ = true;
  anchor_emulated_ns_ = emulated_ns;
  anchor_real_ns_ = real_ns;
}

void RealTimePacer::change_pace(int pace_percent, services::EmulatedNs emulated_ns,
                                RealNs real_ns) {
  pace_percent_ =
      std::clamp(pace_percent, common::kSlowestPacePercent, common::kFastestPacePercent);
  // Anchoring afresh makes the new pace count from this instant only. With the old anchor, the
  // time already run would be rescaled too and the due times would jump.
  anchor(emulated_ns, real_ns);
}

RealNs RealTimePacer::real_length_ns(services::EmulatedNs emulated_ns) const {
  // At most 2^63 / 100 ns (about 2.9 years) of emulated time: far beyond any run.
  return emulated_ns * 100 / pace_percent_;
}

RealNs RealTimePacer::due_real_ns(services::EmulatedNs emulated_ns, RealNs real_now_ns) {
  if (!anchored_) anchor(emulated_ns, real_now_ns);
  RealNs due = anchor_real_ns_ + real_length_ns(emulated_ns - anchor_emulated_ns_);
  // A debt of exactly kMostDebtNs is still caught up. Beyond it this instant becomes the new
  // anchor and is due now, so later due times count from here.
  if (real_now_ns - due > kMostDebtNs) {
    anchor(emulated_ns, real_now_ns);
    due = real_now_ns;
  }
  return due;
}

services::EmulatedNs RealTimePacer::emulated_at(RealNs real_ns) const {
  if (!anchored_) return anchor_emulated_ns_;
  // The inverse of due_real_ns, apart from rounding: at 50 percent, 2,000,000 real ns past the
  // anchor are 1,000,000 emulated ns.
  return anchor_emulated_ns_ + (real_ns - anchor_real_ns_) * pace_percent_ / 100;
}

}  // namespace hosts::common
