// What a client and a relay say to each other over a WebSocket, shared by
// the relay (zepra-relay) and the clients' link. The relay knows nothing of
// what the players send: its own words are text messages, the players'
// messages are binary ones that it carries untouched behind one flag byte.
//
//   client -> relay, text, first thing:  "host" | "join CODE" | "watch CODE"
//   relay -> client, text:  "code ABCD-EFGH" (to the host: its match's code)
//                           "paired"   (to both players: the match is on)
//                           "watching" (to a spectator: the stream follows)
//   client -> relay, binary: one flag byte (kUnreliable or 0), the message
//   relay -> client, binary: one flag byte (kUnreliable, kFromJoiner), the
//                            message as its player sent it
//
// A refusal or the end of a match is the WebSocket's close frame: code
// kRefusedCloseCode or kEndedCloseCode and a reason a person can read
// ("the match ABCD-EFGH already has two players"). A spectator receives the
// players' reliable messages from the match's start, then every message
// live. A relay may drop an unreliable message that a later one from the
// same player supersedes, never a reliable one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "relay/match_code.hpp"

namespace relay {

inline constexpr std::uint8_t kUnreliable = 1;
inline constexpr std::uint8_t kFromJoiner = 2;

inline constexpr std::uint16_t kRefusedCloseCode = 4000;
inline constexpr std::uint16_t kEndedCloseCode = 4001;

inline constexpr std::uint16_t kDefaultPort = 7532;

struct Request {
  enum class Kind { Host, Join, Watch };
  Kind kind = Kind::Host;
  MatchCode code;  // Join and Watch
};

// A client's text request; nothing, with `error` saying why, for any other
// text.
std::optional<Request> read_request(std::string_view text, std::string& error);
std::string request_text(const Request& request);

}  // namespace relay
