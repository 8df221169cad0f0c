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
#include "keys/host_moment.hpp"
#include "online/in_process_link.hpp"
#include "online/wire.hpp"
#include "run/online_peers.hpp"
#include "run/run.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace {

using online::Link;
using online::WireEvent;
using Clock = std::chrono::steady_clock;

constexpr const char* kVersion = "9.9.9-test";

online::SessionSettings settings_for(bool hosting, std::chrono::seconds timeout) {
  online::SessionSettings settings;
  settings.hosting = hosting;
  settings.address = "in-process";
  settings.peer_timeout = timeout;
  settings.version = kVersion;
  return settings;
}

// One honest side: the real game, headless, typing `script` through the
// session on `link`, in its own thread.
class HonestSide {
 public:
  HonestSide(bool hosting, std::unique_ptr<Link> link, const std::string& script,
             std::chrono::seconds timeout = std::chrono::seconds(3))
      : script_(hosts::common::parse_script(script, "honest")) {
    match_.go_online(
        std::make_unique<run::SessionPeer>(settings_for(hosting, timeout), std::move(link)));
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

// A joiner that keeps talking (heartbeats every 100 ms) but never moves on.
struct StallCase {
  const char* name;
  // Answers each rest word of the host's with its own, so the game gets
  // past the prompts into play, where its frozen progress holds it.
  bool answers_prompts;
  // Sends a rest word for a prompt that never comes.
  bool word_for_another_prompt;
  // The host's script, and what the host says in the end.
  const char* host_script;
  std::string host_says;
};

void PrintTo(const StallCase& stall, std::ostream* out) {
  *out << stall.name;
}

void play_staller(Link& link, const StallCase& stall) {
  send(link, online::Hello{online::kProtocol, kVersion});
  std::uint32_t events_sent = 0;
  std::uint32_t updates_sent = 0;
  auto next_heartbeat = Clock::now();
  // Long enough for the host's timeout several times over; then it leaves.
  const auto until = Clock::now() + std::chrono::seconds(3);
  auto say = [&](std::uint64_t rest_polls, std::uint64_t display_hash) {
    WireEvent word;
    word.kind = WireEvent::Kind::Rest;
    word.rest_polls = rest_polls;
    word.display_hash = display_hash;
    send(link, online::EventBatch{++events_sent, {word}});
  };
  bool welcomed = false;
  while (Clock::now() < until && link.state() == Link::State::Open) {
    while (auto bytes = link.receive()) {
      const online::Decoded decoded = online::decode(*bytes);
      ASSERT_TRUE(decoded.message) << decoded.error;
      if (std::holds_alternative<online::Welcome>(*decoded.message)) {
        welcomed = true;
        if (stall.word_for_another_prompt) say(1'000'000, 0);
      }
      const auto* batch = std::get_if<online::EventBatch>(&*decoded.message);
      if (batch == nullptr || !stall.answers_prompts) continue;
      for (const WireEvent& event : batch->events) {
        if (event.kind == WireEvent::Kind::Rest) say(event.rest_polls, event.display_hash);
      }
    }
    if (welcomed && Clock::now() >= next_heartbeat) {
      online::Update heartbeat;
      heartbeat.progress_ns = 1;
      heartbeat.events_sent = events_sent;
      heartbeat.update_number = ++updates_sent;
      heartbeat.first_seq = events_sent + 1;
      link.send(online::encode(heartbeat), Link::Delivery::Unreliable);
      next_heartbeat += std::chrono::milliseconds(100);
    }
    link.wait(std::chrono::milliseconds(20));
  }
  link.close(std::chrono::milliseconds(0));
}

class StallingPeer : public testing::TestWithParam<StallCase> {};

TEST_P(StallingPeer, EndsTheSessionWhenItKeepsTheGameWaitingThoughItKeepsTalking) {
  auto [host_end, join_end] = online::make_in_process_links();
  HonestSide host(true, std::move(host_end), GetParam().host_script, std::chrono::seconds(1));
  play_staller(*join_end, GetParam());
  const hosts::headless::HeadlessResult& result = host.result();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_line, GetParam().host_says);
}

constexpr const char* kAnswers = "idle\nkey n\nidle\nkey Space\n";
const std::string kStuck = "zepra: PLAYER 2 is stuck: no progress for 1 s";

INSTANTIATE_TEST_SUITE_P(
    Online, StallingPeer,
    testing::Values(StallCase{"HeartbeatsAtAPrompt", false, false, kAnswers, kStuck},
                    StallCase{"RestWordsForAnotherPrompt", false, true, kAnswers, kStuck},
                    StallCase{"HeartbeatsThatNeverAdvanceInPlay", true, false, kAnswers, kStuck},
                    // Nobody types at the prompt: both may wait as long as
                    // they like, until one leaves.
                    StallCase{"NobodyTypesAtAPrompt", false, false, "idle\n",
                              "zepra: PLAYER 2 left the game"}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace

// Two sessions driven by hand, as a host that sleeps to the game's time
// drives them: the game calls the gate at a moment, and between calls the
// host serves the link (the page and the window show the status then).
class DrivenPair {
 public:
  DrivenPair() {
    auto [host_end, join_end] = online::make_in_process_links();
    host_ = std::make_unique<online::Session>(settings_for(true, std::chrono::seconds(10)),
                                              std::move(host_end));
    joiner_ = std::make_unique<online::Session>(settings_for(false, std::chrono::seconds(10)),
                                                std::move(join_end));
  }
  // Both sides' gates at their first moment, until both let the game go.
  void meet() {
    const keys::HostMoment first{1, 0, false, false};
    bool host_open = false;
    bool joiner_open = false;
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!(host_open && joiner_open) && Clock::now() < until) {
      host_open = host_open || host_->open(first, host_machine_, keys::LocalTyping::Maybe);
      joiner_open = joiner_open || joiner_->open(first, joiner_machine_, keys::LocalTyping::Maybe);
      serve_both(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(host_open && joiner_open) << host_->status();
  }
  // The host's game moves on by a pause the joiner's has not made yet, and
  // asks the gate at the moment after it.
  bool host_pauses(int counts) {
    host_machine_.idle_pause(counts);
    return host_->open({2, 0, false, false}, host_machine_, keys::LocalTyping::Maybe);
  }
  // Both sides serve the link for `how_long` of real time.
  void serve_both(std::chrono::milliseconds how_long) {
    const auto until = Clock::now() + how_long;
    do {
      host_->serve(std::chrono::milliseconds(2));
      joiner_->serve(std::chrono::milliseconds(2));
    } while (Clock::now() < until);
  }
  online::Session& host() { return *host_; }

 private:
  services::NullHost null_host_;
  services::Machine host_machine_{null_host_};
  services::Machine joiner_machine_{null_host_};
  std::unique_ptr<online::Session> host_;
  std::unique_ptr<online::Session> joiner_;
};

TEST(OnlineSession, TheStatusSaysWaitingOnlyWhileTheGameIsHeldForThePeer) {
  struct Case {
    const char* name;
    // The host's game pauses this long (counts of 1 ms) before its next
    // call, past the joiner's promised progress: held until the joiner
    // moves on. None: the host sleeps through a pause of the game's
    // (the crash's 800 ms) after the gate let it go, and asks nothing.
    int held_by_pause_counts;
    bool says_waiting;
  };
  const Case cases[] = {
      {"AsleepThroughAPauseAfterTheGateLetTheGameGo", 0, false},
      {"HeldAtTheGateForThePeersProgress", 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivenPair pair;
    pair.meet();
    if (c.held_by_pause_counts > 0) {
      EXPECT_FALSE(pair.host_pauses(c.held_by_pause_counts));
    }
    // Longer than a hold takes to show, shorter than a silence does.
    pair.serve_both(std::chrono::milliseconds(450));
    EXPECT_EQ(pair.host().status().starts_with("waiting for PLAYER 2"), c.says_waiting)
        << pair.host().status();
  }
}
