// The two ways the game waits for the keyboard, shared by every screen. They
// poll the services and nothing else: no clock, no sleeping of their own.
#pragma once

#include "services/keyboard.hpp"
#include "services/machine.hpp"

namespace game {

// Polls until a key string arrives and returns it: one character, or two for
// an extended key. No time limit. Between empty polls the host may rest.
services::KeyString wait_key(services::Machine& pc);

// Exactly 16 polls in a row, results thrown away: up to 16 waiting keys go.
// Keys typed after the last poll stay in the type-ahead.
void drain_keys(services::Machine& pc);

}  // namespace game
