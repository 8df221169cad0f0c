// Online play in the page: what its address asks for (?relay=URL&host, or
// ?relay=URL&join=CODE), and the online session as a run's peer over a
// link the page makes (web_socket_link.hpp in the browser; any link in a
// test).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "online/link.hpp"
#include "online/relay_url.hpp"
#include "relay/match_code.hpp"
#include "run/run.hpp"

namespace hosts::web {

struct OnlineAsk {
  online::RelayUrl relay;
  bool hosting = true;
  relay::MatchCode code;  // joining
};

// The address's words: `relay_text` (?relay=, empty when absent), `host`
// (&host) and `join_text` (&join=, empty when absent). Nothing when it asks
// for no online play, or, with `error` saying why in a line for the page,
// when its words are wrong.
// `watch`: &watch= was given, which the page does not do yet.
std::optional<OnlineAsk> online_ask(std::string_view relay_text, bool host,
                                    std::string_view join_text, std::string& error,
                                    bool watch = false);

// The online session as a run's peer, over `link` (a relay link for `ask`).
// `version` is said in the hello.
std::unique_ptr<run::Peer> online_peer(const OnlineAsk& ask, std::unique_ptr<online::Link> link,
                                       const std::string& version);

}  // namespace hosts::web
