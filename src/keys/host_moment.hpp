// Where the machine stands when it calls its host: all that a key source (a
// script, the computer player, a bot, the peer) can go by when it decides to
// type. Every call of the host is one of these; two calls with the same
// fields are the same call, so a recording can place a key by them alone.
#pragma once

#include <cstdint>

#include "services/host.hpp"
#include "services/machine.hpp"

namespace keys {

struct HostMoment {
  std::uint64_t moment = 0;      // machine.moments(): pace points so far
  std::uint64_t polls_done = 0;  // key polls that have already looked at the keyboard
  bool resting = false;          // in a wait for a key, just after a poll that found nothing
  // At the pace point just before a poll looks: keys typed now are the ones
  // that poll will see. A step of play has exactly one of these.
  bool before_poll = false;

  // At a pace point. At a KeyPoll point the poll is counted already but has
  // not looked yet.
  static HostMoment at_pace(const services::Machine& machine, services::PacePoint point);
  // Between two polls of a wait for a key (Host::wait_for_input). It belongs
  // to the moment of the poll before it.
  static HostMoment at_rest(const services::Machine& machine);
  bool operator==(const HostMoment&) const = default;
};

}  // namespace keys
