// --host and --join into session settings.
#include "online/settings.hpp"

#include "online/address.hpp"

namespace online {

std::optional<SessionSettings> settings_from(const std::optional<std::string>& host_place,
                                             const std::optional<std::string>& join_place,
                                             int timeout_seconds, bool give_up_waiting,
                                             const std::string& version, std::string& error) {
  error.clear();
  if (!host_place && !join_place) return std::nullopt;
  if (host_place && join_place) {
    error = "--host and --join cannot be used together";
    return std::nullopt;
  }
  const std::optional<Place> place =
      host_place ? parse_listen_place(*host_place, error) : parse_join_place(*join_place, error);
  if (!place) return std::nullopt;
  SessionSettings settings;
  settings.hosting = host_place.has_value();
  settings.address = place->address;
  settings.port = place->port;
  settings.peer_timeout = std::chrono::seconds(timeout_seconds);
  if (give_up_waiting) settings.wait_for_join = std::chrono::seconds(timeout_seconds);
  settings.version = version;
  return settings;
}

}  // namespace online
