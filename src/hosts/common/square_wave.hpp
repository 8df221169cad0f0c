// The PC speaker's sound: tones placed on an audio stream's sample clock,
// rendered as the square wave the timer made, at a moderate volume with the
// harshest edges softened. Pure: samples out for tones in, nothing of SDL,
// devices or time, so it is testable sample by sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace hosts::common {

// One tone on the stream: a square wave of 1,193,180 / divisor Hz from
// sample start_sample (included) to end_sample (excluded). `sequence` is the
// speaker timeline's number for it; a later schedule of the same sequence
// moves its end (a tone cut short by stop_tone or the break key).
struct ScheduledTone {
  std::uint64_t sequence = 0;
  std::int64_t start_sample = 0;
  std::int64_t end_sample = 0;
  int divisor = 0;
  bool operator==(const ScheduledTone&) const = default;
};

class SquareWaveSynth {
 public:
  // Peak of the wave as a fraction of full scale, at the default volume.
  static constexpr double kAmplitude = 0.25;
  // The peak for a volume of 0..100: the default 50 gives kAmplitude, 100
  // twice that (still well short of clipping after the softening).
  static double amplitude_for_volume(int volume);
  // Corner of the one-pole low-pass that takes the edge off each step.
  static constexpr double kSofteningHz = 6000.0;

  explicit SquareWaveSynth(int sample_rate_hz, double amplitude = kAmplitude);

  // Adds a tone (a sequence not seen yet: it must come after the others) or
  // moves the end of one already scheduled. A tone that starts cuts off the
  // one before it, as on the speaker, which plays one tone at a time.
  void schedule(const ScheduledTone& tone);

  // Writes the next `count` samples (signed 16-bit, mono) from position() on
  // and moves position() past them. Between tones the output is silence (0).
  void render(std::int16_t* out, std::size_t count);

  // The stream sample that render() writes next.
  std::int64_t position() const { return position_; }
  // Tones not yet played out.
  std::size_t pending() const { return tones_.size(); }
  // Forgets every tone not yet played out: a replay that jumped elsewhere
  // starts its timeline's sequence afresh.
  void silence() { tones_.clear(); }

 private:
  double wave_at(const ScheduledTone& tone, std::int64_t sample) const;

  double cycles_per_sample_;  // timer input cycles per stream sample
  double softening_;          // low-pass coefficient, 0..1
  double amplitude_;          // peak, as a fraction of full scale
  double filtered_ = 0.0;
  std::int64_t position_ = 0;
  std::deque<ScheduledTone> tones_;
};

}  // namespace hosts::common
