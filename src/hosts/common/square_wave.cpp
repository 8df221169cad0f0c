// Square-wave synthesis of the speaker's tones. Each tone starts its wave
// afresh on the high half, as the timer's output does when a new count is
// loaded, so the chirp's 151 short tones are heard as a rising run of clicks.
#include "hosts/common/square_wave.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "services/clock.hpp"

namespace hosts::common {

namespace {

// Timer input cycles for which a square wave of period `period` (cycles,
// high for the first half) has been high from 0 to `cycles`.
double high_cycles_until(double cycles, double period) {
  const double whole_periods = std::floor(cycles / period);
  const double into_period = cycles - whole_periods * period;
  return whole_periods * (period / 2.0) + std::min(into_period, period / 2.0);
}

}  // namespace

double SquareWaveSynth::amplitude_for_volume(int volume) {
  return kAmplitude * std::clamp(volume, 0, 100) / 50.0;
}

SquareWaveSynth::SquareWaveSynth(int sample_rate_hz, double amplitude)
    : cycles_per_sample_(static_cast<double>(services::kTimerInputHz) /
                         std::max(1, sample_rate_hz)),
      softening_(1.0 -
                 std::exp(-2.0 * std::numbers::pi * kSofteningHz / std::max(1, sample_rate_hz))),
      amplitude_(amplitude) {}

void SquareWaveSynth::schedule(const ScheduledTone& tone) {
  for (ScheduledTone& known : tones_) {
    if (known.sequence == tone.sequence) {
      known.end_sample = tone.end_sample;
      return;
    }
  }
  if (tone.divisor <= 0 || tone.end_sample <= position_) return;
  tones_.push_back(tone);
}

double SquareWaveSynth::wave_at(const ScheduledTone& tone, std::int64_t sample) const {
  // The share of this sample's time that the wave is high, so an edge that
  // falls inside a sample gives an in-between value rather than a hard step.
  const double from = static_cast<double>(sample - tone.start_sample) * cycles_per_sample_;
  const double period = static_cast<double>(tone.divisor);
  const double high =
      high_cycles_until(from + cycles_per_sample_, period) - high_cycles_until(from, period);
  return 2.0 * high / cycles_per_sample_ - 1.0;
}

void SquareWaveSynth::render(std::int16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, ++position_) {
    // A tone is over when its end has come or the next one has started.
    while (!tones_.empty() && (tones_.front().end_sample <= position_ ||
                               (tones_.size() > 1 && tones_[1].start_sample <= position_))) {
      tones_.pop_front();
    }
    double level = 0.0;
    if (!tones_.empty() && tones_.front().start_sample <= position_) {
      level = wave_at(tones_.front(), position_);
    }
    filtered_ += softening_ * (level - filtered_);
    const double scaled = std::round(filtered_ * amplitude_ * 32767.0);
    out[i] = static_cast<std::int16_t>(std::clamp(scaled, -32767.0, 32767.0));
  }
}

}  // namespace hosts::common
