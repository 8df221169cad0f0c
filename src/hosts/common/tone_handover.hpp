// Places the speaker's tones, kept in emulated time, onto an audio stream's
// sample clock at the moment they are handed to the audio thread: the
// emulated instant that real time has reached plays at the first sample the
// stream can still take. A tone that follows the one before it without a gap
// in emulated time follows it on the stream too, so the chirp stays gapless
// however the hand-overs jitter. Pure: no SDL, no clock.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "hosts/common/square_wave.hpp"
#include "services/speaker.hpp"

namespace hosts::common {

// An emulated instant and the stream sample it is heard at.
struct StreamPoint {
  services::EmulatedNs emulated_ns = 0;
  std::int64_t sample = 0;
};

class ToneHandover {
 public:
  // A chained tone may drift this far from its fresh placement before it is
  // placed afresh (a stream running fast or slow, a long stall).
  static constexpr services::EmulatedNs kChainToleranceNs = 20'000'000;

  // `pace_percent` as for the pacer: emulated time runs at that percentage
  // of real time, so at 200 a tone is placed and lasts half as many samples;
  // its pitch stays the timer's.
  ToneHandover(int sample_rate_hz, int pace_percent);

  // The tones of `speaker` that are new, or whose end has moved, since the
  // last hand-over, placed so that `now` holds (a tone that chains on to the
  // one before may start a little off it); none starts before
  // `earliest_sample`, the first sample the stream has not rendered yet.
  // `clock_now_ns` is the machine's emulated clock: a tone that ended by
  // then cannot change any more and is not looked at again.
  std::vector<ScheduledTone> hand_over(const services::Speaker& speaker,
                                       services::EmulatedNs clock_now_ns, StreamPoint now,
                                       std::int64_t earliest_sample);

  // Takes every tone of `speaker` so far as heard already: a
  // replay that lands on a place after a silent run plays on from there,
  // not what the silent run passed.
  void skip_to(const services::Speaker& speaker) {
    placed_.clear();
    scan_from_ = speaker.end_sequence();
  }

  // Emulated nanoseconds as stream samples at this pace, rounded.
  std::int64_t samples_for(services::EmulatedNs emulated_ns) const;

 private:
  struct Placed {
    std::uint64_t sequence = 0;
    services::EmulatedNs start_ns = 0;
    services::EmulatedNs end_ns = 0;
    std::int64_t start_sample = 0;
  };

  ScheduledTone scheduled(const Placed& placed, int divisor) const;

  int sample_rate_hz_;
  int pace_percent_;
  std::uint64_t scan_from_ = 0;  // first sequence that may still be new or change
  std::deque<Placed> placed_;    // the tones that may still change, and the last one
};

}  // namespace hosts::common
