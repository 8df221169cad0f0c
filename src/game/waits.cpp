// wait_key and drain_keys: the game's only keyboard reads outside a step of
// play. They depend on poll_key alone.
#include "game/waits.hpp"

namespace game {

namespace {
constexpr int kDrainPolls = 16;
}

services::KeyString wait_key(services::Machine& pc) {
  for (;;) {
    services::KeyString key = pc.poll_key();
    if (!key.empty()) return key;
    // Gives a window host the chance to sleep instead of spinning.
    pc.rest_between_polls();
  }
}

void drain_keys(services::Machine& pc) {
  // Back to back on purpose: a rest between them would let a host type more
  // keys into the discard.
  for (int poll = 0; poll < kDrainPolls; ++poll) pc.poll_key();
}

}  // namespace game
