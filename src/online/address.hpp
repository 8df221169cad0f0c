// The places --host and --join name: "[ADDRESS:]PORT" to listen on and
// "HOST[:PORT]" to reach. Only the text is read here; names are looked up
// when the session starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace online {

inline constexpr std::uint16_t kDefaultPort = 7531;

struct Place {
  std::string address;  // empty: every address (listening only)
  std::uint16_t port = kDefaultPort;
  bool operator==(const Place&) const = default;
};

// Either parse returns the place, or nothing and `error` says why.
std::optional<Place> parse_listen_place(std::string_view text, std::string& error);
std::optional<Place> parse_join_place(std::string_view text, std::string& error);

}  // namespace online
