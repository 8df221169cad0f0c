// What a remote side's events do to the lockstep, the same for a player
// taking its peer's and a spectator taking both players': an event batch
// (reliable, in order) and the events an update repeats go into that
// side's stream, and the update's progress with them. The lockstep checks
// each event (lockstep.hpp); the one thing checked here is the order.
#pragma once

#include <cstddef>

#include "online/lockstep.hpp"
#include "online/wire.hpp"

namespace online {

// False when the batch leaves a gap (its first event is past the next one
// the stream waits for): reliable messages never do, so the sender broke
// the rules. Throws what Lockstep::stream_event throws.
bool take_batch(Lockstep& lockstep, std::size_t stream, const EventBatch& batch);
// The events an update repeats, then its progress.
void take_update(Lockstep& lockstep, std::size_t stream, const Update& update);

}  // namespace online
