// Where a relay is, as a person writes it: ws://HOST[:PORT][/PATH]. The
// desktop program speaks plain WebSocket only (TLS ends at a proxy in
// front of the relay); the page, whose browser speaks TLS itself, may
// also be given wss://.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "relay/relay_wire.hpp"

namespace online {

struct RelayUrl {
  std::string host;
  std::uint16_t port = relay::kDefaultPort;
  std::string path = "/";
  bool secure = false;        // wss://
  std::string shown() const;  // "HOST:PORT"
  // The whole URL again, as a WebSocket is opened with.
  std::string text() const;
};

// Nothing, with `error` saying why, for anything but a ws:// URL (port 7532
// unless given).
std::optional<RelayUrl> read_relay_url(std::string_view text, std::string& error);
// The same, and wss:// too (port 443 unless given).
std::optional<RelayUrl> read_secure_or_plain_relay_url(std::string_view text, std::string& error);

}  // namespace online
