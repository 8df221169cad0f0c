// Reading a relay's URL.
#include "online/relay_url.hpp"

#include <charconv>

namespace online {

namespace {

// `rest`: what follows the scheme; `given`: the URL as written, for errors.
std::optional<RelayUrl> read_place(std::string_view rest, const std::string& given,
                                   std::uint16_t default_port, std::string& error) {
  RelayUrl url;
  url.port = default_port;
  // The path is cut off before the port is looked for, so a colon in the path is never taken for
  // the port's: relay.example:7532/a:b leaves relay.example:7532 here and /a:b as the path. With
  // no slash the path keeps its default, "/".
  const std::size_t slash = rest.find('/');
  if (slash != std::string_view::npos) {
    url.path = std::string(rest.substr(slash));
    rest = rest.substr(0, slash);
  }
  std::string_view host = rest;
  std::string_view port;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      error = "'" + given + "': an IPv6 address needs its closing ]";
      return std::nullopt;
    }
    // The brackets are dropped from the host, so [::1]:7532 gives host ::1 and port 7532;
    // RelayUrl::text() puts them back.
    host = rest.substr(1, close - 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') {
        error = "'" + given + "': after ] comes :PORT";
        return std::nullopt;
      }
      port = rest.substr(close + 2);
    }
  } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty()) {
    error = "'" + given + "' names no host";
    return std::nullopt;
  }
  url.host = std::string(host);
  // The second test catches a colon with nothing after it: "host:" is refused, while "host" keeps
  // the default port.
  if (!port.empty() || rest.ends_with(':')) {
    unsigned number = 0;
    const auto [end, problem] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars stops at the first character that is no digit, so 80x parses as 80 and only the
    // end check refuses it. The range check must come before the cast below, which would turn
    // 65537 into 1.
    if (port.empty() || problem != std::errc() || end != port.data() + port.size() || number == 0 ||
        number > 65535) {
      error = "'" + given + "': the port must be a number from 1 to 65535";
      return std::nullopt;
    }
    url.port = static_cast<std::uint16_t>(number);
  }
  return url;
}

constexpr std::uint16_t kTlsPort = 443;

}  // namespace

std::string RelayUrl::shown() const {
  return host + ":" + std::to_string(port);
}

std::string RelayUrl::text() const {
  // Only an IPv6 host holds a colon, and without brackets its last group would read as the port.
  const bool ipv6 = host.find(':') != std::string::npos;
  return std::string(secure ? "wss://" : "ws://") + (ipv6 ? "[" + host + "]" : host) + ":" +
         std::to_string(port) + path;
}

std::optional<RelayUrl> read_relay_url(std::string_view text, std::string& error) {
  // Only the copy quoted in errors is cut to 80 characters; the whole text is parsed.
  const std::string given(text.substr(0, 80));
  if (text.starts_with("wss://")) {
    error = "'" + given +
            "': this program reaches a relay over ws:// only (wss:// is for the page, through "
            "a proxy that ends TLS)";
    return std::nullopt;
  }
  if (!text.starts_with("ws://")) {
    error = "'" + given +
            "' is no relay address (write ws://HOST[:PORT], like ws://relay.example:7532)";
    return std::nullopt;
  }
  return read_place(text.substr(5), given, relay::kDefaultPort, error);
}

std::optional<RelayUrl> read_secure_or_plain_relay_url(std::string_view text, std::string& error) {
  if (!text.starts_with("wss://")) return read_relay_url(text, error);
  const std::string given(text.substr(0, 80));
  std::optional<RelayUrl> url = read_place(text.substr(6), given, kTlsPort, error);
  if (url) url->secure = true;
  return url;
}

}  // namespace online
