// A running lockstep pair driven by bytes, for the message fuzzer and its
// seed test: a host and a joiner that play as the honest program does (each
// types its own cycle's keys and the shared ones, steps on when its
// lockstep lets it, and sends its events and progress across in order,
// with repeats), and among that, messages of any bytes delivered to the
// host as the joiner's, handled as the session handles them. No network,
// no clock, no game: the same bytes always play the same way.
//
// What must hold, whatever the bytes: no crash or hang; a message that
// decodes encodes back to the same bytes; neither side ever places a key of
// its own cycle that it did not type; and while nothing foreign was sent,
// both sides place the same keys at the same polls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace online {

struct PairVerdict {
  // Empty while every rule held; otherwise the rule that broke.
  std::string broken;
  // Whether a side refused what it was sent (and so stopped, as the session
  // ends).
  bool refused = false;
};

PairVerdict play_lockstep_pair(std::span<const std::uint8_t> bytes);

}  // namespace online
