// The session against a peer that speaks the real wire format over the
// in-process link and breaks the rules on purpose, from either side: the
// honest side runs the real game headless, as a player would.
#include "online/session.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/headless/headless_session.hpp"
#include "online/in_process_link.hpp"
#include "online/wire.hpp"
#include "run/run.hpp"

namespace {

using online::Link;
using online::WireEvent;
using Clock = std::chrono::steady_clock;

constexpr const char* kVersion = "9.9.9-test";

online::SessionSettings settings_for(bool hosting) {
  online::SessionSettings settings;
  settings.hosting = hosting;
  settings.address = "in-process";
  settings.peer_timeout = std::chrono::seconds(3);
  settings.version = kVersion;
  return settings;
}

// The session as a run's peer, as the desktop makes it, over any link.
class SessionPeer final : public run::Peer {
 public:
  SessionPeer(bool hosting, std::unique_ptr<Link> link)
      : session_(settings_for(hosting), std::move(link)) {}
  keys::KeySink& sink() override { return session_; }
  keys::KeyGate& gate() override { return session_; }
  keys::KeySource& source() override { return session_; }
  std::string status() const override { return session_.status(); }
  void finish() override { session_.finish(); }

 private:
  online::Session session_;
};

// One honest side: the real game, headless, typing `script` through the
// session on `link`, in its own thread.
class HonestSide {
 public:
  HonestSide(bool hosting, std::unique_ptr<Link> link, const std::string& script)
      : script_(hosts::common::parse_script(script, "honest")) {
    match_.go_online(std::make_unique<SessionPeer>(hosting, std::move(link)));
    thread_ = std::thread([this] {
      hosts::common::MemorySink outputs;
      result_ = hosts::headless::run_script(match_, script_, outputs);
    });
  }
  ~HonestSide() {
    if (thread_.joinable()) thread_.join();
  }
  const hosts::headless::HeadlessResult& result() {
    thread_.join();
    return result_;
  }

 private:
  run::Run match_;
  hosts::common::Script script_;
  hosts::headless::HeadlessResult result_;
  std::thread thread_;
};

WireEvent key(char code) {
  WireEvent event;
  event.kind = WireEvent::Kind::Key;
  event.keystroke = services::Keystroke::character(static_cast<std::uint8_t>(code));
  event.target_ns = 0;
  return event;
}

void send(Link& link, const online::Message& message) {
  link.send(online::encode(message), Link::Delivery::Reliable);
}

// The hostile side: shakes hands properly, sends `events` (in one batch, or
// repeated in an update), then stays until the honest side goes, or closes
// at once when `then_leave`.
void play_hostile(Link& link, bool hosting, const std::vector<WireEvent>& events, bool in_update,
                  bool then_leave) {
  if (!hosting) send(link, online::Hello{online::kProtocol, kVersion});
  bool sent = false;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until && link.state() == Link::State::Open) {
    while (auto bytes = link.receive()) {
      const online::Decoded decoded = online::decode(*bytes);
      ASSERT_TRUE(decoded.message) << decoded.error;
      const bool greeted = hosting ? std::holds_alternative<online::Hello>(*decoded.message)
                                   : std::holds_alternative<online::Welcome>(*decoded.message);
      if (!greeted || sent) continue;
      if (hosting) send(link, online::Welcome{online::kProtocol, kVersion});
      if (in_update) {
        online::Update update;
        update.events_sent = static_cast<std::uint32_t>(events.size());
        update.update_number = 1;
        update.recent = events;
        link.send(online::encode(update), Link::Delivery::Unreliable);
      } else {
        send(link, online::EventBatch{1, events});
      }
      sent = true;
      if (then_leave) {
        link.close(std::chrono::milliseconds(0));
        return;
      }
    }
    link.wait(std::chrono::milliseconds(50));
  }
}

struct HostileCase {
  const char* name;
  bool hostile_hosts;
  std::vector<char> keys;
  bool in_update;
  bool then_leave;
  std::string honest_says;
};

void PrintTo(const HostileCase& hostile, std::ostream* out) {
  *out << hostile.name;
}

class HostilePeer : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePeer, MayTypeOnlyItsOwnCycleKeysAndSharedKeys) {
  const HostileCase& hostile = GetParam();
  auto [host_end, join_end] = online::make_in_process_links();
  std::unique_ptr<Link> hostile_end =
      hostile.hostile_hosts ? std::move(host_end) : std::move(join_end);
  std::unique_ptr<Link> honest_end =
      hostile.hostile_hosts ? std::move(join_end) : std::move(host_end);

  std::vector<WireEvent> events;
  for (char code : hostile.keys) events.push_back(key(code));
  HonestSide honest(!hostile.hostile_hosts, std::move(honest_end),
                    "idle\nkey n\nidle\nkey Space\n");
  play_hostile(*hostile_end, hostile.hostile_hosts, events, hostile.in_update, hostile.then_leave);
  const hosts::headless::HeadlessResult& result = honest.result();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_line, hostile.honest_says);
}

INSTANTIATE_TEST_SUITE_P(
    Online, HostilePeer,
    testing::Values(HostileCase{"JoinerSteersTheHostsCycle",
                                false,
                                {'2', 'W'},
                                false,
                                false,
                                "zepra: PLAYER 2 sent a key for cycle 1 (W)"},
                    HostileCase{"JoinerSpeedsTheHostsCycleInAnUpdate",
                                false,
                                {'Q'},
                                true,
                                false,
                                "zepra: PLAYER 2 sent a key for cycle 1 (Q)"},
                    HostileCase{"HostSteersTheJoinersCycle",
                                true,
                                {'A', '8'},
                                false,
                                false,
                                "zepra: PLAYER 1 sent a key for cycle 2 (8)"},
                    HostileCase{"HostSpeedsTheJoinersCycleInAnUpdate",
                                true,
                                {'9'},
                                true,
                                false,
                                "zepra: PLAYER 1 sent a key for cycle 2 (9)"},
                    // Its own keys and the shared ones are the peer's to type: the
                    // session goes on until the peer leaves.
                    HostileCase{"JoinerTypesItsOwnAndSharedKeys",
                                false,
                                {'8', '2', '4', '6', '7', '9', 'R', 'B', 'Y', 'N', 'y', 'w', ' '},
                                false,
                                true,
                                "zepra: PLAYER 2 left the game"},
                    HostileCase{"HostTypesItsOwnAndSharedKeys",
                                true,
                                {'W', 'Z', 'A', 'D', 'Q', 'E', 'R', 'n', '1'},
                                false,
                                true,
                                "zepra: PLAYER 1 left the game"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace

TEST(OnlineSession, AMessageOverTheLimitEndsTheSessionSayingSo) {
  online::InProcessLinkOptions options;
  options.second_max_message_bytes = 4 * online::kMaxMessageBytes;
  auto [host_end, join_end] = online::make_in_process_links(options);
  HonestSide host(true, std::move(host_end), "idle\nkey n\n");
  online::Hello hello{online::kProtocol, kVersion};
  std::vector<std::uint8_t> oversized = online::encode(hello);
  oversized.resize(online::kMaxMessageBytes + 1, 'x');
  ASSERT_TRUE(join_end->send(oversized, Link::Delivery::Reliable));
  const hosts::headless::HeadlessResult& result = host.result();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_line, "zepra: PLAYER 2 sent a message larger than 1024 bytes");
}
