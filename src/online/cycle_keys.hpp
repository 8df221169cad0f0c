// Which cycle a key belongs to, as on the one shared keyboard: player 1's
// letters steer and speed cycle 1, player 2's digits cycle 2 (top row or
// keypad, both give the digit). Every other key (prompt answers, R, B, the
// break key, keys the game ignores) belongs to both players. Online, each
// side may type only its own cycle's keys and the shared ones.
#pragma once

#include "services/keyboard.hpp"

namespace online {

// 1 or 2 for a cycle's key, 0 for a shared one.
int cycle_of(const services::Keystroke& keystroke);

}  // namespace online
