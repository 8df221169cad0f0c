// Tone timeline of the emulated speaker.
#include "services/speaker.hpp"

namespace services {

// Keeps tones from overlapping by cutting the last entry before appending the next, so only the
// last entry can still be sounding.
void Speaker::start(EmulatedNs now_ns, EmulatedNs end_ns, int divisor) {
  stop(now_ns);
  timeline_.push_back({now_ns, end_ns, divisor});
  while (timeline_.size() > kKeptTones) {
    timeline_.pop_front();
    // Keeps the remaining tones' sequence numbers unchanged.
    ++first_sequence_;
  }
}

void Speaker::stop(EmulatedNs now_ns) {
  if (sounding(now_ns)) timeline_.back().end_ns = now_ns;
}

bool Speaker::sounding(EmulatedNs now_ns) const {
  // A tone ending exactly at now_ns counts as silent.
  return !timeline_.empty() && timeline_.back().end_ns > now_ns;
}

}  // namespace services
