// The page's online match: its address read, its session made.
#include "hosts/web/page_online.hpp"

#include <utility>

#include "online/session.hpp"

namespace hosts::web {

namespace {

class SessionPeer final : public run::Peer {
 public:
  SessionPeer(online::SessionSettings settings, std::unique_ptr<online::Link> link)
      : session_(std::move(settings), std::move(link)) {}
  keys::KeySink& sink() override { return session_; }
  keys::KeyGate& gate() override { return session_; }
  keys::KeySource& source() override { return session_; }
  std::string status() const override { return session_.status(); }
  void finish() override { session_.finish(); }

 private:
  online::Session session_;
};

}  // namespace

std::optional<OnlineAsk> online_ask(std::string_view relay_text, bool host,
                                    std::string_view join_text, std::string& error, bool watch) {
  error.clear();
  if (watch) {
    error =
        "the page does not watch matches yet: watch with zepra --watch CODE --relay URL, or "
        "play here with host or join=CODE";
    return std::nullopt;
  }
  if (relay_text.empty()) {
    if (host || !join_text.empty()) {
      error = "online play needs a relay: add relay=ws://HOST:PORT (or wss://) to the address";
    }
    return std::nullopt;
  }
  if (host == !join_text.empty()) {
    error = host ? "the address asks to host and to join at once: keep one of them"
                 : "the address names a relay but neither host nor join=CODE";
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
  if (!host) {
    const std::optional<relay::MatchCode> code = relay::read_match_code(join_text);
    if (!code) {
      error = "join= takes a match code of 8 letters and digits like ABCD-EFGH, not '" +
              std::string(join_text.substr(0, 40)) + "'";
      return std::nullopt;
    }
    ask.code = *code;
  }
  return ask;
}

std::unique_ptr<run::Peer> online_peer(const OnlineAsk& ask, std::unique_ptr<online::Link> link,
                                       const std::string& version) {
  online::SessionSettings settings;
  settings.hosting = ask.hosting;
  settings.relay = ask.relay;
  if (!ask.hosting) settings.match_code = ask.code;
  settings.version = version;
  return std::make_unique<SessionPeer>(std::move(settings), std::move(link));
}

}  // namespace hosts::web
