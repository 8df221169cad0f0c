// Online play in the page: what its address asks for (?relay=URL&host,
// ?relay=URL&join=CODE or ?relay=URL&watch=CODE), and the online session
// (or a spectator's watch) as a run's peer over a link the page makes
// (web_socket_link.hpp in the browser; any link in a test).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "online/link.hpp"
#include "online/relay_link.hpp"
#include "online/relay_url.hpp"
#include "relay/match_code.hpp"
#include "run/run.hpp"

namespace hosts::web {

struct OnlineAsk {
  online::RelayUrl relay;
  bool hosting = true;
  // A spectator's: the match of `code`, typing nothing.
  bool watching = false;
  relay::MatchCode code;  // joining or watching
};

// The address's words: `relay_text` (?relay=, empty when absent), `host`
// (&host), `join_text` (&join=) and `watch_text` (&watch=), each empty when
// absent. Nothing when it asks for no online play, or, with `error` saying
// why in a line for the page, when its words are wrong.
std::optional<OnlineAsk> online_ask(std::string_view relay_text, bool host,
                                    std::string_view join_text, std::string& error,
                                    std::string_view watch_text = {});

// The link `ask` wants of the relay: to host, join or watch its match.
online::RelayLinkSettings relay_link_settings(const OnlineAsk& ask);

// The online session as a run's peer, over `link` (a relay link for `ask`;
// a watching one, each message behind the relay's flag byte, when it
// watches): a spectator's peer catches up at once when it comes late.
// `version` is said in the hello, and must be the players' to watch.
std::unique_ptr<run::Peer> online_peer(const OnlineAsk& ask, std::unique_ptr<online::Link> link,
                                       const std::string& version);

}  // namespace hosts::web
