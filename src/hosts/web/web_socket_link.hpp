// The page's link through a relay: the browser's WebSocket (web/online.js
// holds it), speaking the relay's words as the desktop's link does
// (online/relay_client_words.hpp, relay/relay_wire.hpp) and keeping the
// link contract (online/link.hpp):
//   - a host is Waiting, with its match_code() once the relay has given
//     it, until a joiner comes; a joiner is Open once the relay has paired
//     it;
//   - everything travels over the one TCP connection, so every message is
//     reliable; an unreliable one is left out while the browser still has
//     much unwritten (the next one makes it good);
//   - a relay that gives no first answer within the settings' time, one
//     that cannot be reached, and one that vanishes close the link with the
//     desktop's words ("cannot reach the relay at HOST:PORT", "lost the
//     relay at HOST:PORT").
// The browser's events come only while the game gives it its turn: wait()
// sleeps in the page (through Asyncify), woken by the socket's news or a
// key, and everything that came is taken in at the next receive() or
// wait(). There is no file descriptor to watch (wait_fd() is -1).
// Only in the WebAssembly build.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hosts/web/page_online.hpp"
#include "online/relay_link.hpp"

namespace hosts::web {

// What the page's address asks for (page_online.hpp reads it); `error`
// says what is wrong with it, for the page's status line.
std::optional<OnlineAsk> online_ask_from_address(std::string& error);

std::unique_ptr<online::RelayLink> make_web_socket_link(const online::RelayLinkSettings& settings);

}  // namespace hosts::web
