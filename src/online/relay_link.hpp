// The link through a relay (zepra-relay): a WebSocket over TCP, on
// Boost.Beast, to a relay that pairs this side with its peer by a match
// code (relay/relay_wire.hpp). It keeps the link contract (link.hpp):
//   - a host asks for a match and is Waiting, with its match_code() known
//     once the relay has given it, until a joiner comes; a joiner asks for
//     a match by its code and is Open once the relay has paired it;
//   - every message travels reliably over TCP; an unreliable one that is
//     still waiting to be written when a newer unreliable one comes is
//     replaced by it (so a slow connection carries the latest update, not a
//     backlog of stale ones);
//   - the relay's refusals and the match's end arrive as the close's
//     reason: the other player leaving is "the peer left", anything else is
//     the relay's own words ("the relay refused: no match has the code
//     ..."), and a relay that vanishes is "lost the relay at HOST:PORT".
// A watching link (a spectator) is Open once the relay has said so,
// receives both players' messages with the relay's flag byte kept in front
// (kFromJoiner tells whose it is), and sends nothing.
//
// Beast runs on a thread of the link's own; the caller's thread meets it
// only through a lock and an eventfd.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "online/link.hpp"
#include "online/relay_url.hpp"
#include "online/wire.hpp"
#include "relay/relay_wire.hpp"

namespace online {

struct RelayLinkSettings {
  RelayUrl url;
  relay::Request request;
  // Reaching the relay and hearing its first answer; a relay that takes
  // longer closes the link ("cannot reach the relay at HOST:PORT").
  std::chrono::milliseconds give_up_after{10'000};
  std::size_t max_message_bytes = kMaxMessageBytes;
};

class RelayLink : public Link {
 public:
  // The code that names the match ("ABCD-EFGH"): the relay's answer to a
  // host (empty until it comes), the one asked for by a joiner or watcher.
  virtual std::string match_code() const = 0;
  const RelayLink* relay() const final { return this; }
};

std::unique_ptr<RelayLink> make_relay_link(const RelayLinkSettings& settings);

}  // namespace online
