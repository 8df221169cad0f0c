// --host and --join into session settings.
#include "online/settings.hpp"

#include "online/address.hpp"
#include "online/relay_link.hpp"
#include "relay/match_code.hpp"

namespace online {

// Turns the command line's options into session settings in three steps: it refuses combinations
// that contradict each other, reads the place or match code for the chosen role, then adds the
// timeouts and version. A spectator's settings are completed and returned in a branch of their
// own; host and join share the rest, through a relay or directly. Nothing is returned both when no
// role was asked for and when an option is wrong, so a caller has to look at the error text to
// tell the two apart.
std::optional<SessionSettings> settings_from(const std::optional<std::string>& host_place,
                                             const std::optional<std::string>& join_place,
                                             const std::optional<std::string>& watch_code,
                                             const std::optional<std::string>& relay_url,
                                             int timeout_seconds, bool give_up_waiting,
                                             const std::string& version, std::string& error) {
  // Cleared first, so that an old message in the caller's string can't make the plain "no online
  // play" return below look like a failure.
  error.clear();
  if (!host_place && !join_place && !watch_code) return std::nullopt;
  if (host_place && join_place) {
    error = "--host and --join cannot be used together";
    return std::nullopt;
  }
  if (watch_code && (host_place || join_place)) {
    error = std::string("--watch and ") + (host_place ? "--host" : "--join") +
            " cannot be used together: a spectator does not play";
    return std::nullopt;
  }
  SessionSettings settings;
  if (watch_code) {
    if (!relay_url) {
      error = "--watch needs --relay URL: a match is watched through the relay it plays on";
      return std::nullopt;
    }
    settings.watching = true;
    // Has to be set, since SessionSettings hosts by default.
    settings.hosting = false;
    settings.relay = read_relay_url(*relay_url, error);
    if (!settings.relay) {
      // The URL reader's message doesn't know which option it came from, so the option's name is
      // put in front.
      error = "--relay " + error;
      return std::nullopt;
    }
    settings.match_code = relay::read_match_code(*watch_code);
    if (!settings.match_code) {
      error = "--watch takes a match code of 8 letters and digits like ABCD-EFGH, not '" +
              watch_code->substr(0, 40) + "'";
      return std::nullopt;
    }
    settings.peer_timeout = std::chrono::seconds(timeout_seconds);
    if (give_up_waiting) settings.wait_for_join = std::chrono::seconds(timeout_seconds);
    settings.version = version;
    return settings;
  }
  // Exactly one of host_place and join_place is set from here on, which is why the direct branch
  // below may dereference join_place whenever host_place is missing.
  settings.hosting = host_place.has_value();
  if (relay_url) {
    settings.relay = read_relay_url(*relay_url, error);
    if (!settings.relay) {
      error = "--relay " + error;
      return std::nullopt;
    }
    // A bare --host arrives as an empty string, not as a missing value, and is the only form that
    // goes with a relay.
    if (host_place && !host_place->empty()) {
      error = "--host takes no place with --relay (the relay gives the match a code), not '" +
              host_place->substr(0, 40) + "'";
      return std::nullopt;
    }
    if (join_place) {
      settings.match_code = relay::read_match_code(*join_place);
      if (!settings.match_code) {
        error =
            "--join with --relay takes a match code of 8 letters and digits like ABCD-EFGH, "
            "not '" +
            join_place->substr(0, 40) + "'";
        return std::nullopt;
      }
    }
  } else {
    // A bare --host waits on the usual port.
    const std::optional<Place> place =
        host_place ? parse_listen_place(
                         host_place->empty() ? std::to_string(kDefaultPort) : *host_place, error)
                   : parse_join_place(*join_place, error);
    if (!place) return std::nullopt;
    settings.address = place->address;
    settings.port = place->port;
  }
  settings.peer_timeout = std::chrono::seconds(timeout_seconds);
  // The same number serves both limits: 30 with give_up_waiting allows 30 seconds of silence and
  // 30 seconds for somebody to join. Without the flag wait_for_join stays empty, which means
  // waiting without limit.
  if (give_up_waiting) settings.wait_for_join = std::chrono::seconds(timeout_seconds);
  settings.version = version;
  return settings;
}

}  // namespace online
