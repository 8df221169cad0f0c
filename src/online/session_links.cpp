// The session over the link its settings name: ENet between two machines,
// or a relay's WebSocket, and the watch over a watching relay link (the
// desktop's links; the page brings its own).
#include "online/enet_link.hpp"
#include "online/relay_link.hpp"
#include "online/session.hpp"
#include "online/watch.hpp"

namespace online {

namespace {

std::unique_ptr<Link> link_for(const SessionSettings& settings) {
  if (!settings.relay) {
    return make_enet_link({settings.hosting, settings.address, settings.port, settings.peer_timeout,
                           kMaxMessageBytes});
  }
  RelayLinkSettings through;
  through.url = *settings.relay;
  through.request.kind = settings.hosting ? relay::Request::Kind::Host : relay::Request::Kind::Join;
  if (settings.match_code) through.request.code = *settings.match_code;
  through.give_up_after = settings.peer_timeout;
  return make_relay_link(through);
}

std::unique_ptr<Link> watching_link(const WatchSettings& settings) {
  RelayLinkSettings through;
  through.url = settings.relay;
  through.request.kind = relay::Request::Kind::Watch;
  through.request.code = settings.match_code;
  through.give_up_after = settings.silence_timeout;
  // Each message comes with the relay's flag byte in front.
  through.max_message_bytes = kMaxMessageBytes;
  return make_relay_link(through);
}

}  // namespace

Session::Session(SessionSettings settings) : Session(settings, link_for(settings)) {}

Watch::Watch(WatchSettings settings) : Watch(settings, watching_link(settings)) {}

}  // namespace online
