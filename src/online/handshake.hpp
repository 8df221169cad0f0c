// The handshake's words, shared by a player's peer channel and a spectator's:
// how a side names a version, and what it says when two differ. The three
// handshake messages keep their layout in every protocol (wire.hpp), so a
// side can always name the other's version.
#pragma once

#include <cstdint>
#include <string>

namespace online {

// "zepra 1.2.0 (protocol 1)".
std::string version_text(const std::string& version, std::uint16_t protocol);

// Whether a side that says `protocol` and `version` plays the same game as
// this one (`own_version`, this build's protocol).
bool same_version(std::uint16_t protocol, const std::string& version,
                  const std::string& own_version);

}  // namespace online
