// The spectator's watch with no network: two honest players play a whole
// match over the in-process link while every message each sends is also
// fanned out, with the relay's flag byte, to a spectator running the real
// game headless; and a spectator fed a hostile stream by hand.
#include "online/watch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/headless/headless_session.hpp"
#include "online/in_process_link.hpp"
#include "online/session.hpp"
#include "online/wire.hpp"
#include "relay/relay_wire.hpp"
#include "run/online_peers.hpp"
#include "run/run.hpp"

namespace {

using online::Link;
using Clock = std::chrono::steady_clock;

constexpr const char* kVersion = "9.9.9-test";

// What a spectator's relay link delivers: each player's message behind a
// flag byte, in the order sent. Closed (with a reason) when told.
class FanOutLink final : public Link {
 public:
  void push(bool from_joiner, std::span<const std::uint8_t> message) {
    std::vector<std::uint8_t> frame{
        static_cast<std::uint8_t>(from_joiner ? relay::kFromJoiner : 0)};
    frame.insert(frame.end(), message.begin(), message.end());
    const std::lock_guard lock(mutex_);
    inbox_.push_back(std::move(frame));
    news_.notify_all();
  }
  void push(bool from_joiner, const online::Message& message) {
    push(from_joiner, online::encode(message));
  }
  void end(std::string reason) {
    const std::lock_guard lock(mutex_);
    reason_ = std::move(reason);
    news_.notify_all();
  }
  // What the spectator tried to send (nothing, ever).
  int sends_tried() const { return sends_tried_; }

  State state() const override {
    const std::lock_guard lock(mutex_);
    return reason_.empty() ? State::Open : State::Closed;
  }
  std::string closed_reason() const override {
    const std::lock_guard lock(mutex_);
    return reason_;
  }
  std::string peer_address() const override { return "the relay"; }
  std::size_t max_message_bytes() const override { return online::kMaxMessageBytes; }
  bool send(std::span<const std::uint8_t>, Delivery) override {
    ++sends_tried_;
    return false;
  }
  std::optional<std::vector<std::uint8_t>> receive() override {
    const std::lock_guard lock(mutex_);
    if (inbox_.empty()) return std::nullopt;
    std::vector<std::uint8_t> frame = std::move(inbox_.front());
    inbox_.pop_front();
    return frame;
  }
  bool wait(std::chrono::nanoseconds longest) override {
    std::unique_lock lock(mutex_);
    return news_.wait_for(lock, std::min<std::chrono::nanoseconds>(longest, kLongestRest),
                          [this] { return !inbox_.empty() || !reason_.empty(); });
  }
  void wake() override { news_.notify_all(); }
  int wait_fd() const override { return -1; }
  void close(std::chrono::milliseconds) override { end("this side left"); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable news_;
  std::deque<std::vector<std::uint8_t>> inbox_;
  std::string reason_;
  int sends_tried_ = 0;
};

// A player's link that also gives the spectator everything it sends.
class TeeLink final : public Link {
 public:
  TeeLink(std::unique_ptr<Link> inner, FanOutLink& spectator, bool joiner)
      : inner_(std::move(inner)), spectator_(spectator), joiner_(joiner) {}
  State state() const override { return inner_->state(); }
  std::string closed_reason() const override { return inner_->closed_reason(); }
  std::string peer_address() const override { return inner_->peer_address(); }
  std::size_t max_message_bytes() const override { return inner_->max_message_bytes(); }
  bool send(std::span<const std::uint8_t> message, Delivery delivery) override {
    // Fanned out first, as the relay does before the other player can
    // hear it: the spectator never has an answer before its question.
    if (inner_->state() == State::Open) spectator_.push(joiner_, message);
    return inner_->send(message, delivery);
  }
  std::optional<std::vector<std::uint8_t>> receive() override { return inner_->receive(); }
  bool wait(std::chrono::nanoseconds longest) override { return inner_->wait(longest); }
  void wake() override { inner_->wake(); }
  int wait_fd() const override { return inner_->wait_fd(); }
  void close(std::chrono::milliseconds linger) override { inner_->close(linger); }

 private:
  std::unique_ptr<Link> inner_;
  FanOutLink& spectator_;
  bool joiner_;
};

// One side of the match (a player or the spectator) running the real game
// headless from `script` in a thread of its own, its trace and recording
// kept in memory.
class Side {
 public:
  Side(std::unique_ptr<run::Peer> peer, const std::string& script)
      : script_(hosts::common::parse_script(script, "side")),
        trace_out_(trace_),
        record_out_(recording_),
        run_([this] {
          run::RunSettings settings;
          settings.trace = &trace_out_;
          settings.recording = &record_out_;
          return settings;
        }()) {
    run_.go_online(std::move(peer));
    thread_ = std::thread([this] {
      hosts::common::MemorySink outputs;
      result_ = hosts::headless::run_script(run_, script_, outputs);
    });
  }
  ~Side() {
    if (thread_.joinable()) thread_.join();
  }
  const hosts::headless::HeadlessResult& result() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }
  std::string trace() {
    result();
    return trace_.str();
  }
  std::string recording() {
    result();
    return recording_.str();
  }

 private:
  hosts::common::Script script_;
  std::ostringstream trace_;
  std::ostringstream recording_;
  hosts::common::StreamTextOut trace_out_;
  hosts::common::StreamTextOut record_out_;
  run::Run run_;
  hosts::headless::HeadlessResult result_;
  std::thread thread_;
};

online::SessionSettings player_settings(bool hosting) {
  online::SessionSettings settings;
  settings.hosting = hosting;
  settings.address = "in-process";
  settings.peer_timeout = std::chrono::seconds(5);
  settings.version = kVersion;
  return settings;
}

online::WatchSettings watch_settings() {
  online::WatchSettings settings;
  settings.match_code = *relay::read_match_code("ABCD-EFGH");
  settings.version = kVersion;
  settings.silence_timeout = std::chrono::seconds(5);
  return settings;
}

std::unique_ptr<run::Peer> spectator(FanOutLink*& link) {
  auto owned = std::make_unique<FanOutLink>();
  link = owned.get();
  return std::make_unique<run::WatchPeer>(watch_settings(), std::move(owned));
}

std::string host_script() {
  std::string script = "idle\nkey n\n";
  for (int round = 0; round < 20; ++round)
    script += "idle\nkey Space\nwait 5\nkey W\nwait 3\nkey D\n";
  return script + "idle\nkey N\n";
}

std::string join_script() {
  std::string script;
  for (int round = 0; round < 20; ++round) script += "idle\nwait 8\nkey 2\nwait 4\nkey 4\n";
  return script;
}

TEST(Watch, ASpectatorThatTypesPlaysTheWholeMatchThePlayersPlayed) {
  FanOutLink* fan_out = nullptr;
  // The spectator types keys of both cycles and the answers all through;
  // none of them may reach its game.
  Side watcher(spectator(fan_out), host_script() + join_script());
  auto [host_link, join_link] = online::make_in_process_links();
  Side host(
      std::make_unique<run::SessionPeer>(
          player_settings(true), std::make_unique<TeeLink>(std::move(host_link), *fan_out, false)),
      host_script());
  Side join(
      std::make_unique<run::SessionPeer>(
          player_settings(false), std::make_unique<TeeLink>(std::move(join_link), *fan_out, true)),
      join_script());
  ASSERT_EQ(host.result().exit_status, 0) << host.result().error_line;
  ASSERT_EQ(join.result().exit_status, 0) << join.result().error_line;
  ASSERT_EQ(watcher.result().exit_status, 0) << watcher.result().error_line;
  EXPECT_NE(host.trace().find("IS THE WINNER"), std::string::npos);
  EXPECT_EQ(watcher.trace(), host.trace());
  EXPECT_EQ(watcher.recording(), host.recording());
  EXPECT_EQ(join.recording(), host.recording());
  EXPECT_EQ(fan_out->sends_tried(), 0);
}

// A stream fed by hand: the handshake as the players had it, then `then`.
struct Hostile {
  const char* name;
  std::vector<std::pair<bool, online::Message>> then;
  const char* error_line;
};

TEST(Watch, AHostileOrBrokenStreamEndsTheWatchWithItsReason) {
  online::WireEvent key;
  key.kind = online::WireEvent::Kind::Key;
  key.target_ns = 100'000'000;
  key.keystroke = services::Keystroke::character('8');
  const online::Hello hello{online::kProtocol, kVersion};
  const online::Welcome welcome{online::kProtocol, kVersion};
  const Hostile cases[] = {
      {"a hello from the host",
       {{false, hello}, {false, welcome}, {false, online::EventBatch{1, {key}}}},
       "zepra: PLAYER 1 sent a message out of turn"},
      {"the joiner's key in the host's stream",
       {{true, hello}, {false, welcome}, {false, online::EventBatch{1, {key}}}},
       "zepra: PLAYER 1 sent a key for cycle 2 (8)"},
      {"events with a gap",
       {{true, hello}, {false, welcome}, {true, online::EventBatch{3, {key}}}},
       "zepra: PLAYER 2 sent its events out of order"},
      {"a match of another version",
       {{true, online::Hello{online::kProtocol, "0.0.1"}},
        {false, online::Welcome{online::kProtocol, "0.0.1"}}},
       "zepra: the match runs zepra 0.0.1 (protocol 1), this is zepra 9.9.9-test (protocol 1); "
       "a spectator needs the players' version"},
      {"a refused joiner",
       {{true, online::Hello{online::kProtocol, "0.0.1"}},
        {false, online::Refusal{online::kProtocol, kVersion}}},
       "zepra: the host refused PLAYER 2 (another version): there is no match to watch"},
  };
  for (const Hostile& c : cases) {
    FanOutLink* fan_out = nullptr;
    Side watcher(spectator(fan_out), "");
    for (const auto& [from_joiner, message] : c.then) fan_out->push(from_joiner, message);
    EXPECT_EQ(watcher.result().exit_status, 1) << c.name;
    EXPECT_EQ(watcher.result().error_line, c.error_line) << c.name;
  }
  {
    // Bytes that are no message at all.
    FanOutLink* fan_out = nullptr;
    Side watcher(spectator(fan_out), "");
    const std::uint8_t junk[] = {'Z', 'C', 9, 9};
    fan_out->push(true, junk);
    EXPECT_EQ(watcher.result().exit_status, 1);
    EXPECT_TRUE(watcher.result().error_line.starts_with("zepra: PLAYER 2 sent a bad message ("))
        << watcher.result().error_line;
  }
}

// A spectator come late hears where both players stand at once, and is
// asked once to run silently up to a little short of the slower one.
TEST(Watch, ALateSpectatorIsToldOnceWhereToCatchUpTo) {
  struct Case {
    std::int64_t host_ns, join_ns;
    std::optional<std::int64_t> catch_up;
  };
  const Case cases[] = {
      {20'000'000'000, 21'000'000'000, 19'500'000'000},  // the slower one, less half a second
      {300'000'000, 250'000'000, std::nullopt},          // the match has barely begun
  };
  for (const Case& c : cases) {
    auto owned = std::make_unique<FanOutLink>();
    FanOutLink& fan_out = *owned;
    online::Watch watch(watch_settings(), std::move(owned));
    fan_out.push(true, online::Hello{online::kProtocol, kVersion});
    fan_out.push(false, online::Welcome{online::kProtocol, kVersion});
    EXPECT_EQ(watch.catch_up_to(), std::nullopt) << "nothing is known of where they stand";
    online::Update update;
    update.progress_ns = c.host_ns;
    fan_out.push(false, update);
    update.progress_ns = c.join_ns;
    fan_out.push(true, update);
    while (watch.serve(std::chrono::milliseconds(0))) {
    }
    EXPECT_EQ(watch.catch_up_to(), c.catch_up);
    EXPECT_EQ(watch.catch_up_to(), std::nullopt) << "once only";
  }
}

TEST(Watch, ALinkGoneMidMatchIsPlayedOutThenSaid) {
  FanOutLink* fan_out = nullptr;
  Side watcher(spectator(fan_out), "");
  auto [host_link, join_link] = online::make_in_process_links();
  auto host_tee = std::make_unique<TeeLink>(std::move(host_link), *fan_out, false);
  auto join_tee = std::make_unique<TeeLink>(std::move(join_link), *fan_out, true);
  Side host(std::make_unique<run::SessionPeer>(player_settings(true), std::move(host_tee)),
            host_script());
  Side join(std::make_unique<run::SessionPeer>(player_settings(false), std::move(join_tee)),
            join_script());
  ASSERT_EQ(host.result().exit_status, 0);
  ASSERT_EQ(join.result().exit_status, 0);
  // The relay goes before the spectator has taken it all in: it takes what
  // had come, and a whole match had.
  fan_out->end("lost the relay at 127.0.0.1:7532");
  EXPECT_EQ(watcher.result().exit_status, 0) << watcher.result().error_line;
  EXPECT_EQ(watcher.trace(), host.trace());

  // One that has only the handshake ends with the link's reason.
  FanOutLink* cut = nullptr;
  Side short_watch(spectator(cut), "");
  cut->push(true, online::Hello{online::kProtocol, kVersion});
  cut->push(false, online::Welcome{online::kProtocol, kVersion});
  cut->end("lost the relay at 127.0.0.1:7532");
  EXPECT_EQ(short_watch.result().exit_status, 1);
  EXPECT_EQ(short_watch.result().error_line, "zepra: lost the relay at 127.0.0.1:7532");
  EXPECT_FALSE(short_watch.trace().empty());
}

}  // namespace
