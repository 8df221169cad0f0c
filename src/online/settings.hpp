// Session settings from the command line's --host / --join / --watch texts: the one
// reading of them that main (to refuse a bad one early) and the hosts share.
#pragma once

#include <optional>
#include <string>

#include "online/session.hpp"

namespace online {

// Nothing when none is given; otherwise the settings, or nothing with
// `error` saying what is wrong. `timeout_seconds` bounds the silence of a
// peer (and, when `give_up_waiting`, the wait for one to join). With
// `relay_url` the match goes through that relay: --host then takes no
// place (an empty text) and --join takes a match code. --watch takes a
// match code and needs a relay: the settings are then a spectator's
// (`watching`).
std::optional<SessionSettings> settings_from(const std::optional<std::string>& host_place,
                                             const std::optional<std::string>& join_place,
                                             const std::optional<std::string>& watch_code,
                                             const std::optional<std::string>& relay_url,
                                             int timeout_seconds, bool give_up_waiting,
                                             const std::string& version, std::string& error);

}  // namespace online
