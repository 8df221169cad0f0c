// The one way a side takes in what its link brought, for a player's peer
// channel and a spectator's watch alike: every message that has come,
// then a look at the link's state, and a rest in the link's wait() until
// something comes or the time is up. It goes back to the caller as soon as
// anything came, having taken everything waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "online/link.hpp"

namespace online {

// What a look at the link's state found: news (it changed), and whether
// the side must stop taking news now (it has failed, or the link is over).
struct LinkLook {
  bool news = false;
  bool stop = false;
};

// `take(message)`: false stops at once (the side has failed). `look()`:
// after the messages, each time round. True when anything came.
template <typename Take, typename Look>
bool take_link_news(Link& link, std::chrono::steady_clock::time_point until, Take&& take,
                    Look&& look) {
  bool news = false;
  for (;;) {
    while (auto message = link.receive()) {
      news = true;
      if (!take(*message)) return true;
    }
    const LinkLook looked = look();
    news = news || looked.news;
    const auto now = std::chrono::steady_clock::now();
    if (news || looked.stop || now >= until) return news;
    link.wait(until - now);
  }
}

}  // namespace online
