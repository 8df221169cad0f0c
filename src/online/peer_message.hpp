// How a side takes in one message from another, for a player's peer
// channel and a spectator's watch alike: decoded as the wire allows, then
// handled, and whatever is wrong with it turned into the one line the run
// ends with, worded the same whoever reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "online/lockstep.hpp"
#include "online/wire.hpp"

namespace online {

// The reason to end on when `sender` (e.g. "PLAYER 2") sent something the
// lockstep refused: a key of the other cycle, nonsense, or a game that is
// not the same as this one.
std::string reason_for_refusal(const std::string& sender, const LockstepError& error);

// Decodes `bytes` and hands the message to `handle(const Message&)`, which
// may throw LockstepError. The reason to end on, if the bytes are no
// message or the lockstep refused it; nothing when all went well.
template <typename Handle>
std::optional<std::string> take_peer_message(std::span<const std::uint8_t> bytes,
                                             const std::string& sender, Handle&& handle) {
  const Decoded decoded = decode(bytes);
  if (!decoded.message) return sender + " sent a bad message (" + decoded.error + ")";
  try {
    handle(*decoded.message);
  } catch (const LockstepError& error) {
    return reason_for_refusal(sender, error);
  }
  return std::nullopt;
}

}  // namespace online
