// The link through a relay, against a real relay server on 127.0.0.1 in
// this process: the link contract for a host, a joiner and a watcher, and
// each way it can close, with the reason a person is shown.
#include "online/relay_link.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "relay/relay_on_thread.hpp"

namespace {

using namespace std::chrono_literals;
using online::Link;
using online::RelayLink;
using Bytes = std::vector<std::uint8_t>;
using relay_test::RelayOnThread;

// A code that is not empty must be well formed, because the result of read_match_code is
// dereferenced unchecked. The 3 s limit for giving up is shorter than the 5 s of wait_until, so a
// failed connection shows as Closed before the test stops waiting.
std::unique_ptr<RelayLink> link_to(unsigned short port, relay::Request::Kind kind,
                                   const std::string& code = {}) {
  online::RelayLinkSettings settings;
  settings.url.host = "127.0.0.1";
  settings.url.port = port;
  settings.request.kind = kind;
  if (!code.empty()) settings.request.code = *relay::read_match_code(code);
  settings.give_up_after = 3s;
  return online::make_relay_link(settings);
}

// Waits on the link (bounded) until `done` holds.
bool wait_until(Link& link, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    link.wait(20ms);
  }
  return true;
}

// Tries receive before looking at the state, so messages still queued on a closed link are handed
// out first. Empty means that the link closed with nothing left or that the wait ran out.
std::optional<Bytes> next_message(Link& link) {
  std::optional<Bytes> got;
  wait_until(link, [&] {
    return (got = link.receive()).has_value() || link.state() == Link::State::Closed;
  });
  return got;
}

Bytes bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

struct Match {
  std::unique_ptr<RelayLink> host;
  std::unique_ptr<RelayLink> joiner;
};

// The order matters: the host has no code until the relay answers, and the joiner cannot ask for
// the match without it. The host stays Waiting until the joiner arrives, then both are Open.
// Checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
Match paired(unsigned short port) {
  Match match;
  match.host = link_to(port, relay::Request::Kind::Host);
  EXPECT_TRUE(wait_until(*match.host, [&] { return !match.host->match_code().empty(); }));
  EXPECT_EQ(match.host->state(), Link::State::Waiting);
  match.joiner = link_to(port, relay::Request::Kind::Join, match.host->match_code());
  EXPECT_TRUE(
      wait_until(*match.joiner, [&] { return match.joiner->state() == Link::State::Open; }));
  EXPECT_TRUE(wait_until(*match.host, [&] { return match.host->state() == Link::State::Open; }));
  return match;
}

TEST(RelayLink, AHostGetsACodeAndAJoinerWithItOpensTheMatchBothWays) {
  RelayOnThread relay;
  Match match = paired(relay.port());
  EXPECT_TRUE(relay::read_match_code(match.host->match_code()).has_value());
  EXPECT_EQ(match.joiner->match_code(), match.host->match_code());
  EXPECT_EQ(match.host->peer_address(), "the relay 127.0.0.1:" + std::to_string(relay.port()));

  ASSERT_TRUE(match.joiner->send(bytes("hello"), Link::Delivery::Reliable));
  ASSERT_TRUE(match.host->send(bytes("welcome"), Link::Delivery::Reliable));
  ASSERT_TRUE(match.host->send(bytes("update"), Link::Delivery::Unreliable));
  EXPECT_EQ(next_message(*match.host), bytes("hello"));
  EXPECT_EQ(next_message(*match.joiner), bytes("welcome"));
  EXPECT_EQ(next_message(*match.joiner), bytes("update"));
  // Larger than the link's limit: not sent.
  EXPECT_FALSE(match.host->send(Bytes(online::kMaxMessageBytes + 1, 0), Link::Delivery::Reliable));
}

TEST(RelayLink, ManyUnreliableMessagesLeaveTheLatestLast) {
  RelayOnThread relay;
  Match match = paired(relay.port());
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(match.host->send(bytes("update " + std::to_string(i)), Link::Delivery::Unreliable));
  }
  ASSERT_TRUE(match.host->send(bytes("key"), Link::Delivery::Reliable));
  std::vector<Bytes> got;
  // The reliable message marks the end of the stream, as it cannot be replaced on the way. If the
  // link closes or goes quiet first, the ASSERT leaves the loop.
  while (got.empty() || got.back() != bytes("key")) {
    const std::optional<Bytes> message = next_message(*match.joiner);
    ASSERT_TRUE(message);
    got.push_back(*message);
  }
  // Some may have been replaced on the way, never reordered; the reliable
  // one comes after all of them.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2], bytes("update 1999"));
}

TEST(RelayLink, TheOtherPlayerLeavingIsThePeerLeftAfterItsLastMessages) {
  RelayOnThread relay;
  Match match = paired(relay.port());
  ASSERT_TRUE(match.joiner->send(bytes("goodbye"), Link::Delivery::Reliable));
  // The goodbye has been queued but perhaps not yet sent; the host must still get it although the
  // joiner closes at once.
  match.joiner->close(1s);
  EXPECT_EQ(match.joiner->state(), Link::State::Closed);
  EXPECT_EQ(match.joiner->closed_reason(), "this side left");
  EXPECT_TRUE(wait_until(*match.host, [&] { return match.host->state() == Link::State::Closed; }));
  EXPECT_EQ(match.host->closed_reason(), "the peer left");
  // Read only after the host's link is Closed: closing must not throw away messages that had
  // already arrived.
  EXPECT_EQ(match.host->receive(), bytes("goodbye"));
}

TEST(RelayLink, AWatcherGetsBothPlayersWithTheirFlagAndSendsNothing) {
  RelayOnThread relay;
  Match match = paired(relay.port());
  // One after the other, so the relay keeps them in this order.
  ASSERT_TRUE(match.joiner->send(bytes("hello"), Link::Delivery::Reliable));
  EXPECT_EQ(next_message(*match.host), bytes("hello"));
  ASSERT_TRUE(match.host->send(bytes("welcome"), Link::Delivery::Reliable));
  EXPECT_EQ(next_message(*match.joiner), bytes("welcome"));
  // The watcher comes after both messages were exchanged and still receives them, so the relay has
  // to keep a match's messages for latecomers.
  auto watcher = link_to(relay.port(), relay::Request::Kind::Watch, match.host->match_code());
  EXPECT_TRUE(wait_until(*watcher, [&] { return watcher->state() == Link::State::Open; }));
  // Each message to a watcher has one flag byte in front: 2 for the joiner's, 0 for the host's.
  // The escape ends before the h, which is no hex digit.
  EXPECT_EQ(next_message(*watcher), bytes("\x02hello"));
  // Spelled out byte by byte because a text literal starting with a zero byte would become an
  // empty string.
  EXPECT_EQ(next_message(*watcher), (Bytes{0, 'w', 'e', 'l', 'c', 'o', 'm', 'e'}));
  EXPECT_FALSE(watcher->send(bytes("key"), Link::Delivery::Reliable));
  match.host.reset();
  EXPECT_TRUE(wait_until(*watcher, [&] { return watcher->state() == Link::State::Closed; }));
  EXPECT_EQ(watcher->closed_reason(), "the relay ended the match: the host left the match");
}

TEST(RelayLink, ClosesWithAReasonForEachWayAMatchCannotGoOn) {
  RelayOnThread relay;
  {
    // The code is well formed, as link_to requires, but belongs to no match, so the refusal comes
    // from the relay and not from reading the code.
    auto joiner = link_to(relay.port(), relay::Request::Kind::Join, "ZZZZ-ZZZZ");
    EXPECT_TRUE(wait_until(*joiner, [&] { return joiner->state() == Link::State::Closed; }));
    EXPECT_EQ(joiner->closed_reason(),
              "the relay refused: no match has the code ZZZZ-ZZZZ (unknown, expired or over)");
  }
  {
    Match match = paired(relay.port());
    auto third = link_to(relay.port(), relay::Request::Kind::Join, match.host->match_code());
    EXPECT_TRUE(wait_until(*third, [&] { return third->state() == Link::State::Closed; }));
    EXPECT_EQ(third->closed_reason(), "the relay refused: the match " + match.host->match_code() +
                                          " already has two players");
    // Stopped only after the third player's refusal has been seen, since the relay must be running
    // to give it. The same match then serves to show the shutdown reason.
    relay.stop();
    EXPECT_TRUE(
        wait_until(*match.host, [&] { return match.host->state() == Link::State::Closed; }));
    EXPECT_EQ(match.host->closed_reason(), "the relay ended the match: the relay is shutting down");
  }
  // Nobody listens there now.
  auto lonely = link_to(relay.port(), relay::Request::Kind::Host);
  EXPECT_TRUE(wait_until(*lonely, [&] { return lonely->state() == Link::State::Closed; }));
  EXPECT_EQ(lonely->closed_reason(),
            "cannot reach the relay at 127.0.0.1:" + std::to_string(relay.port()));
}

TEST(RelayUrl, ReadsWebSocketAddressesAndRefusesTheRest) {
  // The last field has two uses: the path of an accepted address, or a piece of the error for a
  // refused one. Accepted rows without a port or path expect 7532 and "/", and the brackets of an
  // IPv6 host are dropped.
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    std::uint16_t port;
    const char* path_or_error;
  };
  const Case cases[] = {
      {"ws://relay.example", "relay.example", 7532, "/"},
      {"ws://relay.example:8000/zepra", "relay.example", 8000, "/zepra"},
      {"ws://127.0.0.1:7532", "127.0.0.1", 7532, "/"},
      {"ws://[::1]:9000/", "::1", 9000, "/"},
      {"wss://relay.example", nullptr, 0, "ws:// only"},
      {"http://relay.example", nullptr, 0, "is no relay address"},
      {"relay.example:7532", nullptr, 0, "is no relay address"},
      {"ws://:7532", nullptr, 0, "names no host"},
      {"ws://relay.example:0", nullptr, 0, "the port must be a number from 1 to 65535"},
      {"ws://relay.example:70000", nullptr, 0, "from 1 to 65535"},
      {"ws://relay.example:", nullptr, 0, "from 1 to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<online::RelayUrl> url = online::read_relay_url(c.text, error);
    // Port 70000 has to be refused before it is narrowed: in 16 bits it would wrap to 4464 and
    // look valid. Only part of the error is searched for, so the wording around it may vary.
    if (c.host == nullptr) {
      EXPECT_FALSE(url);
      EXPECT_NE(error.find(c.path_or_error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(url) << error;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path_or_error);
  }
}

}  // namespace
