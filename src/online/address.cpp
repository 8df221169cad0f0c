// Reading "[ADDRESS:]PORT" and "HOST[:PORT]".
#include "online/address.hpp"

#include <cctype>

namespace online {

namespace {

// The five-digit cap keeps the sum at 99999 or less, so it cannot overflow before the range test.
// Leading zeros count towards the length: "00080" reads as 80, while "000080" is refused.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    // isdigit is undefined for negative values, which a plain char above 127 may hold, hence the
    // cast.
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A check of length and characters only: a name that passes may still not resolve. An empty host
// fails, so a caller that allows one must test for it first.
bool plausible_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  return true;
}

// Splits at the last colon; a place with more than one colon is refused
// (the network layer speaks IPv4 only).
bool split(std::string_view text, std::string_view& host, std::optional<std::string_view>& port) {
  // Both results are views into `text` and live no longer than it does. "a:1" gives "a" and "1";
  // ":80" gives an empty host.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    host = text;
    port.reset();
    return true;
  }
  if (text.find(':', colon + 1) != std::string_view::npos) return false;
  host = text.substr(0, colon);
  // With "a:" the port is present but empty, which differs from no port at all: parse_port then
  // refuses it and no default steps in.
  port = text.substr(colon + 1);
  return true;
}

}  // namespace

std::optional<Place> parse_listen_place(std::string_view text, std::string& error) {
  std::string_view host;
  std::optional<std::string_view> port_text;
  if (!split(text, host, port_text)) {
    error = "--host takes [ADDRESS:]PORT (IPv4), not '" + std::string(text) + "'";
    return std::nullopt;
  }
  // A lone word is the port.
  if (!port_text) {
    port_text = host;
    host = {};
  }
  const std::optional<std::uint16_t> port = parse_port(*port_text);
  if (!port) {
    error = "--host: '" + std::string(*port_text) + "' is not a port (1 to 65535)";
    return std::nullopt;
  }
  if (!host.empty() && !plausible_host(host)) {
    error = "--host: '" + std::string(host) + "' is not an address";
    return std::nullopt;
  }
  return Place{std::string(host), *port};
}

std::optional<Place> parse_join_place(std::string_view text, std::string& error) {
  std::string_view host;
  std::optional<std::string_view> port_text;
  if (!split(text, host, port_text) || !plausible_host(host)) {
    error = "--join takes HOST[:PORT] (IPv4), not '" + std::string(text) + "'";
    return std::nullopt;
  }
  // The default port stands only when no colon was given.
  Place place{std::string(host), kDefaultPort};
  if (port_text) {
    const std::optional<std::uint16_t> port = parse_port(*port_text);
    if (!port) {
      error = "--join: '" + std::string(*port_text) + "' is not a port (1 to 65535)";
      return std::nullopt;
    }
    place.port = *port;
  }
  return place;
}

}  // namespace online
