// The PC speaker as a timeline of tones in emulated time. play_tone appends
// an entry, stop_tone (and the break key) cuts the current one at the current
// emulated time, and a tone whose time is up ends by itself. A window host
// renders the square wave from this timeline; nothing here makes a sound.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>

#include "services/clock.hpp"

namespace services {

// One tone: a square wave of kTimerInputHz / divisor Hz from start_ns until
// end_ns (emulated). end_ns is when its countdown runs out, or earlier when it
// was cut off.
struct ToneSpan {
  EmulatedNs start_ns = 0;
  EmulatedNs end_ns = 0;
  int divisor = 0;
  double frequency_hz() const { return static_cast<double>(kTimerInputHz) / divisor; }
};

class Speaker {
 public:
  // Starts a tone at `now_ns` that would run out at `end_ns`.
  void start(EmulatedNs now_ns, EmulatedNs end_ns, int divisor);
  // Cuts a tone still sounding at `now_ns`; does nothing when silent.
  void stop(EmulatedNs now_ns);
  bool sounding(EmulatedNs now_ns) const;
  // When the tone sounding at `now_ns` runs out (only meaningful if sounding).
  EmulatedNs current_end_ns() const { return timeline_.empty() ? 0 : timeline_.back().end_ns; }

  // Every tone so far, oldest first. sequence number of timeline()[i] is
  // first_sequence() + i; a host remembers the sequence it has consumed.
  // Entries that ended long ago are forgotten so a long session stays small.
  const std::deque<ToneSpan>& timeline() const { return timeline_; }
  std::uint64_t first_sequence() const { return first_sequence_; }
  std::uint64_t end_sequence() const { return first_sequence_ + timeline_.size(); }

 private:
  static constexpr std::size_t kKeptTones = 4096;
  std::deque<ToneSpan> timeline_;
  std::uint64_t first_sequence_ = 0;
};

}  // namespace services
