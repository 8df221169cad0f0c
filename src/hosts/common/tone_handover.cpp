// Emulated-time tones onto the audio stream's sample clock.
#include "hosts/common/tone_handover.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hosts/common/pace_range.hpp"

namespace hosts::common {

// Turns tones kept in emulated nanoseconds into start and end samples of an audio stream,
// reporting only those that are new or whose end has moved. Each hand_over walks the speaker's
// timeline from scan_from_, compares it with the placements remembered in placed_, and only then
// drops those that are over, so a cut made since the last call is still reported. A tone's start
// sample is settled once; later changes only recompute its end.
ToneHandover::ToneHandover(int sample_rate_hz, int pace_percent)
    : sample_rate_hz_(std::max(1, sample_rate_hz)),
      pace_percent_(
          std::clamp(pace_percent, common::kSlowestPacePercent, common::kFastestPacePercent)) {}

std::int64_t ToneHandover::samples_for(services::EmulatedNs emulated_ns) const {
  // One emulated second at 44,100 Hz and a pace of 200 gives 44,100 * 100 / 200 = 22,050 samples.
  const double samples = static_cast<double>(emulated_ns) * sample_rate_hz_ * 100.0 /
                         (static_cast<double>(pace_percent_) * 1e9);
  return static_cast<std::int64_t>(std::llround(samples));
}

ScheduledTone ToneHandover::scheduled(const Placed& placed, int divisor) const {
  return {placed.sequence, placed.start_sample,
          placed.start_sample + samples_for(placed.end_ns - placed.start_ns), divisor};
}

std::vector<ScheduledTone> ToneHandover::hand_over(const services::Speaker& speaker,
                                                   services::EmulatedNs clock_now_ns,
                                                   StreamPoint now, std::int64_t earliest_sample) {
  std::vector<ScheduledTone> changes;
  const std::deque<services::ToneSpan>& timeline = speaker.timeline();
  const std::uint64_t first = speaker.first_sequence();
  for (std::uint64_t sequence = std::max(scan_from_, first); sequence < speaker.end_sequence();
       ++sequence) {
    // The loop starts no lower than first, so this unsigned difference cannot wrap below zero.
    const services::ToneSpan& span = timeline[static_cast<std::size_t>(sequence - first)];
    auto known = std::find_if(placed_.begin(), placed_.end(),
                              [&](const Placed& placed) { return placed.sequence == sequence; });
    if (known != placed_.end()) {
      if (known->end_ns != span.end_ns) {
        known->end_ns = span.end_ns;
        changes.push_back(scheduled(*known, span.divisor));
      }
      continue;
    }
    Placed placed{sequence, span.start_ns, span.end_ns,
                  now.sample + samples_for(span.start_ns - now.emulated_ns)};
    if (!placed_.empty() && placed_.back().end_ns == span.start_ns) {
      const Placed& before = placed_.back();
      // The sample where the tone before ends on the stream, by the same sum as in scheduled, so
      // starting there leaves neither gap nor overlap.
      const std::int64_t chained =
          before.start_sample + samples_for(before.end_ns - before.start_ns);
      if (std::llabs(chained - placed.start_sample) <= samples_for(kChainToleranceNs)) {
        placed.start_sample = chained;
      }
    }
    // A late tone moves as a whole: scheduled adds its full length to the moved start.
    placed.start_sample = std::max(placed.start_sample, earliest_sample);
    placed_.push_back(placed);
    changes.push_back(scheduled(placed, span.divisor));
  }
  // Tones over by the machine's clock can no longer be cut; keep only the
  // last of them, which the next tone may chain on to.
  while (placed_.size() > 1 && placed_.front().end_ns <= clock_now_ns) placed_.pop_front();
  scan_from_ = placed_.empty() ? speaker.end_sequence() : placed_.front().sequence;
  // The one ended tone left is kept for chaining only, so the next scan starts past it.
  if (!placed_.empty() && placed_.front().end_ns <= clock_now_ns)
    scan_from_ = placed_.front().sequence + 1;
  return changes;
}

}  // namespace hosts::common
