// The link contract, kept by each link: the in-process pair, and ENet on
// 127.0.0.1. Messages whole and in order, a close the other end hears, a
// message over the limit reported, a wait that rests until news or a wake,
// and an fd a host can wait on instead.
#include "online/link.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "online/enet_link.hpp"
#include "online/in_process_link.hpp"

namespace {

using online::Link;
using Clock = std::chrono::steady_clock;
using Links = std::pair<std::unique_ptr<Link>, std::unique_ptr<Link>>;
constexpr std::size_t kLimit = 100;

std::vector<std::uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string text(const std::vector<std::uint8_t>& message) {
  return {message.begin(), message.end()};
}

// Receives on `link` until `done` holds of what came (or 5 s pass); what
// came, in order.
std::vector<std::string> receive_until(
    Link& link, const std::function<bool(const std::vector<std::string>&)>& done) {
  std::vector<std::string> got;
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (!done(got) && Clock::now() < until) {
    while (auto message = link.receive()) got.push_back(text(*message));
    if (done(got)) break;
    link.wait(std::chrono::milliseconds(20));
  }
  return got;
}

std::vector<std::string> receive_until_closed(Link& link) {
  std::vector<std::string> got =
      receive_until(link, [&](const auto&) { return link.state() == Link::State::Closed; });
  // What came before the close is still there to take.
  while (auto message = link.receive()) got.push_back(text(*message));
  return got;
}

// Both ends serviced until both are open.
void open_both(Links& links) {
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until && (links.first->state() != Link::State::Open ||
                                  links.second->state() != Link::State::Open)) {
    links.first->receive();
    links.second->receive();
    links.second->wait(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(links.first->state(), Link::State::Open);
  ASSERT_EQ(links.second->state(), Link::State::Open);
}

std::uint16_t port_for(int offset) {
  return static_cast<std::uint16_t>(20000 + (getpid() * 11 + offset) % 30000);
}

struct LinkKind {
  const char* name;
  // A host end and a joiner's end; the joiner's sends up to `joiner_limit`.
  std::function<Links(std::size_t joiner_limit)> make;
};

Links enet_pair(std::size_t joiner_limit) {
  static int next = 0;
  const std::uint16_t port = port_for(next++);
  online::EnetLinkSettings host{true, "127.0.0.1", port, std::chrono::seconds(5), kLimit};
  online::EnetLinkSettings join{false, "127.0.0.1", port, std::chrono::seconds(5), joiner_limit};
  Links links{online::make_enet_link(host), online::make_enet_link(join)};
  return links;
}

Links in_process_pair(std::size_t joiner_limit) {
  online::InProcessLinkOptions options;
  options.first_max_message_bytes = kLimit;
  options.second_max_message_bytes = joiner_limit;
  return online::make_in_process_links(options);
}

void PrintTo(const LinkKind& kind, std::ostream* out) {
  *out << kind.name;
}

class EveryLink : public testing::TestWithParam<LinkKind> {};

TEST_P(EveryLink, CarriesReliableMessagesWholeAndInOrderBothWays) {
  Links links = GetParam().make(kLimit);
  open_both(links);
  std::vector<std::string> sent;
  for (int i = 0; i < 50; ++i) {
    sent.push_back("message " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'x'));
    ASSERT_TRUE(links.second->send(bytes(sent.back()), Link::Delivery::Reliable));
  }
  const std::vector<std::string> got =
      receive_until(*links.first, [&](const auto& got) { return got.size() >= sent.size(); });
  EXPECT_EQ(got, sent);

  ASSERT_TRUE(links.first->send(bytes("welcome"), Link::Delivery::Reliable));
  EXPECT_EQ(receive_until(*links.second, [](const auto& got) { return !got.empty(); }),
            std::vector<std::string>{"welcome"});
}

TEST_P(EveryLink, RefusesToSendPastItsLimitOrWhenNotOpen) {
  Links links = GetParam().make(kLimit);
  open_both(links);
  EXPECT_FALSE(links.second->send(std::vector<std::uint8_t>(kLimit + 1), Link::Delivery::Reliable));
  EXPECT_TRUE(links.second->send(std::vector<std::uint8_t>(kLimit), Link::Delivery::Unreliable));
  links.second->close(std::chrono::milliseconds(0));
  EXPECT_EQ(links.second->state(), Link::State::Closed);
  EXPECT_FALSE(links.second->send(bytes("late"), Link::Delivery::Reliable));
}

TEST_P(EveryLink, APeerThatClosesIsHeardAfterWhatItSentLast) {
  Links links = GetParam().make(kLimit);
  open_both(links);
  ASSERT_TRUE(links.second->send(bytes("refused"), Link::Delivery::Reliable));
  // The goodbye waits for an answer, so the other end is served meanwhile,
  // as two programs are.
  std::thread closer([&] { links.second->close(std::chrono::milliseconds(1000)); });
  EXPECT_EQ(receive_until_closed(*links.first), std::vector<std::string>{"refused"});
  closer.join();
  EXPECT_EQ(links.second->closed_reason(), "this side left");
  EXPECT_EQ(links.first->closed_reason(), "the peer left");
}

TEST_P(EveryLink, AMessageOverTheLimitClosesTheLinkNamingTheLimit) {
  Links links = GetParam().make(4 * kLimit);
  open_both(links);
  ASSERT_TRUE(links.second->send(bytes("fine"), Link::Delivery::Reliable));
  ASSERT_TRUE(
      links.second->send(std::vector<std::uint8_t>(kLimit + 1, 'x'), Link::Delivery::Reliable));
  EXPECT_EQ(receive_until_closed(*links.first), std::vector<std::string>{"fine"});
  EXPECT_EQ(links.first->closed_reason(), "the peer sent a message larger than 100 bytes");
  receive_until_closed(*links.second);
  EXPECT_EQ(links.second->closed_reason(), "the peer left");
}

TEST_P(EveryLink, WaitRestsUntilNewsOrAWake) {
  Links links = GetParam().make(kLimit);
  open_both(links);
  while (links.first->receive()) {
  }
  // Nothing comes: the wait takes its time, and the fd stays quiet.
  const auto started = Clock::now();
  EXPECT_FALSE(links.first->wait(std::chrono::milliseconds(60)));
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(50));
  pollfd quiet{links.first->wait_fd(), POLLIN, 0};
  EXPECT_EQ(poll(&quiet, 1, 0), 0);

  // A wake from another thread ends a long wait early.
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    links.first->wake();
  });
  EXPECT_TRUE(links.first->wait(std::chrono::milliseconds(190)));
  waker.join();
  EXPECT_FALSE(links.first->receive());
  pollfd after_wake{links.first->wait_fd(), POLLIN, 0};
  EXPECT_EQ(poll(&after_wake, 1, 0), 0) << "a taken wake leaves the fd readable";

  // A message makes the fd readable, and taking it makes it quiet again.
  ASSERT_TRUE(links.second->send(bytes("news"), Link::Delivery::Reliable));
  pollfd news{links.first->wait_fd(), POLLIN, 0};
  EXPECT_EQ(poll(&news, 1, 2000), 1);
  EXPECT_EQ(receive_until(*links.first, [](const auto& got) { return !got.empty(); }),
            std::vector<std::string>{"news"});
  EXPECT_FALSE(links.first->receive());
  pollfd drained{links.first->wait_fd(), POLLIN, 0};
  EXPECT_EQ(poll(&drained, 1, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Online, EveryLink,
                         testing::Values(LinkKind{"InProcess", in_process_pair},
                                         LinkKind{"EnetOnLoopback", enet_pair}),
                         [](const testing::TestParamInfo<LinkKind>& info) {
                           return std::string(info.param.name);
                         });

TEST(EnetLink, AJoinerWithNoHostSaysItCannotReachIt) {
  const std::uint16_t port = port_for(1000);
  auto link = online::make_enet_link({false, "127.0.0.1", port, std::chrono::milliseconds(600)});
  receive_until_closed(*link);
  EXPECT_EQ(link->closed_reason(), "cannot reach 127.0.0.1:" + std::to_string(port));
}

TEST(EnetLink, APortInUseIsRefusedWithAReason) {
  const std::uint16_t port = port_for(1001);
  auto first = online::make_enet_link({true, "127.0.0.1", port});
  try {
    online::make_enet_link({true, "127.0.0.1", port});
    ADD_FAILURE() << "a second host on one port";
  } catch (const online::LinkError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot listen on port " + std::to_string(port) + " (is it in use?)");
  }
}

TEST(InProcessLink, LosesUnreliableMessagesWhenAskedAndNeverReliableOnes) {
  online::InProcessLinkOptions options;
  options.lose_every_nth_unreliable = 3;
  Links links = online::make_in_process_links(options);
  for (int i = 1; i <= 6; ++i) {
    links.second->send(bytes("u" + std::to_string(i)), Link::Delivery::Unreliable);
    links.second->send(bytes("r" + std::to_string(i)), Link::Delivery::Reliable);
  }
  std::vector<std::string> got;
  while (auto message = links.first->receive()) got.push_back(text(*message));
  EXPECT_EQ(got,
            (std::vector<std::string>{"u1", "r1", "u2", "r2", "r3", "u4", "r4", "u5", "r5", "r6"}));
}

}  // namespace
