// The link over ENet (UDP), between two machines: the only place in the
// program that includes ENet. Reliable messages go on one channel, in order;
// unreliable ones on another, sequenced (a late one is dropped). A host
// listens for one peer at a time: a peer that leaves before saying anything
// frees the place for another, a third one finds no place. ENet itself
// drops anything larger than kLargestTransportMessage; a message between the
// link's limit and that closes the link with a reason.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "online/link.hpp"
#include "online/wire.hpp"

namespace online {

struct EnetLinkSettings {
  bool hosting = true;
  // Hosting: the address to listen on (empty: every address). Joining: the
  // host to reach.
  std::string address;
  std::uint16_t port = 0;
  // ENet gives a peer up after this long without an acknowledgement; a
  // joiner that cannot reach its host closes ("cannot reach HOST:PORT").
  std::chrono::milliseconds give_up_after{10'000};
  std::size_t max_message_bytes = kMaxMessageBytes;
};

inline constexpr std::size_t kLargestTransportMessage = 64 * 1024;

// Starts listening or connecting; throws LinkError ("cannot listen on port
// 7531 (is it in use?)", "cannot find the host example.invalid").
std::unique_ptr<Link> make_enet_link(const EnetLinkSettings& settings);

}  // namespace online
