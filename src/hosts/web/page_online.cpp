// The page's online match: its address read, its session made.
#include "hosts/web/page_online.hpp"

#include <utility>

#include "online/session.hpp"
#include "online/watch.hpp"
#include "run/online_peers.hpp"

namespace hosts::web {

namespace {

// A code of the address's, read or refused in a line naming the word.
std::optional<relay::MatchCode> address_code(std::string_view word, std::string_view text,
                                             std::string& error) {
  std::optional<relay::MatchCode> code = relay::read_match_code(text);
  if (!code) {
    // The quoted word is cut to 40 characters, so an overlong address still gives a message of one
    // readable line.
    error = std::string(word) +
            "= takes a match code of 8 letters and digits like ABCD-EFGH, not '" +
            std::string(text.substr(0, 40)) + "'";
  }
  return code;
}

}  // namespace

// The checks run from the general to the particular, and the first that fails decides the message.
// An empty result has two meanings which only `error` tells apart: still empty, no online play was
// asked for; filled, the words were refused.
std::optional<OnlineAsk> online_ask(std::string_view relay_text, bool host,
                                    std::string_view join_text, std::string& error,
                                    std::string_view watch_text) {
  error.clear();
  // A word given without a value (`join=`) counts as absent.
  const bool join = !join_text.empty();
  const bool watch = !watch_text.empty();
  if (relay_text.empty()) {
    if (host || join || watch) {
      error = "online play needs a relay: add relay=ws://HOST:PORT (or wss://) to the address";
    }
    return std::nullopt;
  }
  if (watch && (host || join)) {
    error = "the address asks to watch and to play at once: keep one of them";
    return std::nullopt;
  }
  // Equal flags cover both mistakes at once: both true asks for two roles, both false for none.
  // Watching is left out because the check above has already ruled out host and join beside it.
  if (!watch && host == join) {
    error = host ? "the address asks to host and to join at once: keep one of them"
                 : "the address names a relay but neither host, join=CODE nor watch=CODE";
    return std::nullopt;
  }
  OnlineAsk ask;
  std::string url_error;
  const std::optional<online::RelayUrl> url =
      online::read_secure_or_plain_relay_url(relay_text, url_error);
  if (!url) {
    error = "the relay " + url_error;
    return std::nullopt;
  }
  ask.relay = *url;
  ask.hosting = host;
  ask.watching = watch;
  // Only a host goes without a code, so `ask.code` keeps its default there. Past the checks above,
  // neither hosting nor watching means joining, so one of the two texts is there to read.
  if (!host) {
    const std::optional<relay::MatchCode> code =
        watch ? address_code("watch", watch_text, error) : address_code("join", join_text, error);
    if (!code) return std::nullopt;
    ask.code = *code;
  }
  return ask;
}

online::RelayLinkSettings relay_link_settings(const OnlineAsk& ask) {
  online::RelayLinkSettings link;
  link.url = ask.relay;
  // Watching is asked first because `hosting` is true by default: an ask with only `watching` set
  // must not become a host's.
  link.request.kind = ask.watching  ? relay::Request::Kind::Watch
                      : ask.hosting ? relay::Request::Kind::Host
                                    : relay::Request::Kind::Join;
  link.request.code = ask.code;
  return link;
}

std::unique_ptr<run::Peer> online_peer(const OnlineAsk& ask, std::unique_ptr<online::Link> link,
                                       const std::string& version) {
  if (ask.watching) {
    online::WatchSettings settings;
    settings.relay = ask.relay;
    settings.match_code = ask.code;
    settings.version = version;
    return std::make_unique<run::WatchPeer>(std::move(settings), std::move(link));
  }
  online::SessionSettings settings;
  settings.hosting = ask.hosting;
  settings.relay = ask.relay;
  // A host has no code to give, so the setting stays at its default.
  if (!ask.hosting) settings.match_code = ask.code;
  settings.version = version;
  return std::make_unique<run::SessionPeer>(std::move(settings), std::move(link));
}

}  // namespace hosts::web
