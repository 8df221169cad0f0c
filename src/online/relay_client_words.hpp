// What a relay's own words mean to a client (relay/relay_wire.hpp): its
// text messages, and the close frame that ends a match or refuses one, put
// as the reason a link closes with. Shared by every relay link (the
// desktop's on Boost.Beast, the page's in the browser), so the two read the
// relay alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "relay/relay_wire.hpp"

namespace online {

struct RelayWord {
  enum class Kind {
    Code,     // the host's match code, in `code` ("ABCD-EFGH")
    Open,     // paired (a player) or watching (a spectator): the link is Open
    Unknown,  // anything else: the link closes, `reason` says why
  };
  Kind kind = Kind::Unknown;
  std::string code;
  std::string reason;
};

// A text message from the relay to a client that asked `asked`;
// `code_known`: the host has its code already (a second one is nonsense).
RelayWord read_relay_word(std::string_view text, relay::Request::Kind asked, bool code_known);

// The reason a link closes with when the relay closed the WebSocket with
// `code` and `said`: the other player's leaving is "the peer left", its
// being cut off "the peer was cut off ...", a refusal "the relay refused:
// ...".
std::string relay_close_reason(std::uint16_t code, std::string_view said, bool watching);

}  // namespace online
