// Versions in the handshake.
#include "online/handshake.hpp"

#include "online/wire.hpp"

namespace online {

std::string version_text(const std::string& version, std::uint16_t protocol) {
  return "zepra " + version + " (protocol " + std::to_string(protocol) + ")";
}

// Both must match exactly: with equal protocols, "1.2.0" and "1.2.1" still differ, since the texts
// are compared whole and never ranked.
bool same_version(std::uint16_t protocol, const std::string& version,
                  const std::string& own_version) {
  return protocol == kProtocol && version == own_version;
}

}  // namespace online
