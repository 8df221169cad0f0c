// The peer channel alone, over the in-process link: two channels speak the
// protocol with streams of the test's own in place of the lockstep, so the
// handshake, the traffic, the silences and the goodbye show without a game.
#include "online/peer_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "online/handshake.hpp"
#include "online/in_process_link.hpp"
#include "online/wire.hpp"

namespace {

using online::PeerChannel;
using Clock = std::chrono::steady_clock;

// What a lockstep would be told and would say, kept for the test to read.
class KeptStreams final : public online::PeerStreams {
 public:
  // Sequence numbers start at 1, so the next event expected is events.size() + 1 and the event
  // numbered n sits at index n - 1. With two events held, a batch of two starting at 2 skips its
  // first (2 is not above 2) and appends its second as number 3.
  bool take_batch(const online::EventBatch& batch) override {
    // A batch that starts past the next expected number would leave a hole, so it is turned down
    // whole before anything is appended.
    if (batch.first_seq > events.size() + 1) return false;
    for (std::size_t i = 0; i < batch.events.size(); ++i) {
      if (batch.first_seq + i > events.size()) events.push_back(batch.events[i]);
    }
    return true;
  }
  // Recent events can repeat what a batch already brought. The same test on the sequence number
  // keeps one copy, whichever route delivers it first.
  void take_update(const online::Update& update) override {
    for (std::size_t i = 0; i < update.recent.size(); ++i) {
      if (update.first_seq + i > events.size()) events.push_back(update.recent[i]);
    }
    // The latest update simply overwrites the progress; nothing here holds it to rising values.
    peer_progress_ns = update.progress_ns;
    ++updates;
  }
  // Because numbering starts at 1 and events are kept in order, the count is also the number of
  // the last event taken.
  std::pair<std::int64_t, std::uint32_t> peer_position() const override {
    return {peer_progress_ns, static_cast<std::uint32_t>(events.size())};
  }
  std::optional<std::int64_t> local_progress() override { return progress_ns; }
  std::uint32_t local_events() const override { return sent; }
  void use_delay_steps(int steps) override { delay_steps = steps; }

  // The peer's, as taken.
  std::vector<online::WireEvent> events;
  std::int64_t peer_progress_ns = 0;
  int updates = 0;
  // This side's.
  std::optional<std::int64_t> progress_ns = 0;
  std::uint32_t sent = 0;
  int delay_steps = 0;
};

// The channel writes into the streams and notes beside it, so it is declared last: members are
// destroyed in reverse order, and the channel goes while both still exist.
struct Side {
  KeptStreams streams;
  std::ostringstream notes;
  std::unique_ptr<PeerChannel> channel;
};

// The two second timeout is what the tests' waits and the "for 2 s" in the expected failures are
// built on, so change them together. The notes are passed on by address and must outlive the
// channel.
online::PeerChannelSettings settings_for(bool hosting, const std::string& version,
                                         std::ostream& notes) {
  online::PeerChannelSettings settings;
  settings.hosting = hosting;
  settings.version = version;
  settings.peer_timeout = std::chrono::seconds(2);
  settings.notes = &notes;
  return settings;
}

class PeerChannelPair : public testing::Test {
 protected:
  // May be called again within one test: both channels are replaced, while the streams and notes
  // of each side carry over.
  void make(const std::string& host_version, const std::string& joiner_version) {
    auto [host_end, join_end] = online::make_in_process_links();
    host_.channel = std::make_unique<PeerChannel>(settings_for(true, host_version, host_.notes),
                                                  std::move(host_end), host_.streams);
    joiner_.channel = std::make_unique<PeerChannel>(
        settings_for(false, joiner_version, joiner_.notes), std::move(join_end), joiner_.streams);
  }
  // Both take news and send what is due, for `how_long`, or until `done`.
  template <typename Done>
  void serve_both(std::chrono::milliseconds how_long, Done done) {
    // One thread plays both sides in turn, so each take_news gets a deadline only 2 ms away; a
    // long wait on one side would keep the other from answering. The condition is tested between
    // rounds, so a call can run slightly past its limit.
    const auto until = Clock::now() + how_long;
    while (Clock::now() < until && !done()) {
      for (Side* side : {&host_, &joiner_}) {
        side->channel->take_news(Clock::now() + std::chrono::milliseconds(2));
        side->channel->send_update_if_due(false);
      }
    }
  }
  void serve_both(std::chrono::milliseconds how_long) {
    serve_both(how_long, [] { return false; });
  }
  bool both_connected() const { return host_.channel->connected() && joiner_.channel->connected(); }

  Side host_;
  Side joiner_;
};

TEST_F(PeerChannelPair, TheHandshakeWelcomesTheSameVersionAndRefusesAnotherNamingBoth) {
  struct Case {
    const char* joiner_version;
    std::optional<std::string> host_says;
    std::optional<std::string> joiner_says;
  };
  // The channels are given the bare version, but the refusals show it joined with the protocol, so
  // the expected texts are built with version_text.
  const std::string host = online::version_text("1.0.0", online::kProtocol);
  const std::string other = online::version_text("0.9.0", online::kProtocol);
  const Case cases[] = {
      {"1.0.0", std::nullopt, std::nullopt},
      {"0.9.0",
       "refused PLAYER 2: it runs " + other + ", this is " + host +
           "; both players need the same version",
       "the host refused this side: it runs " + host + ", this is " + other +
           "; both players need the same version"},
  };
  // Fresh channels for each case keep the outcome of one handshake out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joiner_version);
    make("1.0.0", c.joiner_version);
    // Ends early on either outcome. A refusal counts only once both sides have failed, since each
    // side's own wording is checked below.
    serve_both(std::chrono::seconds(2), [&] {
      return both_connected() || (host_.channel->failure() && joiner_.channel->failure());
    });
    EXPECT_EQ(host_.channel->failure(), c.host_says);
    EXPECT_EQ(joiner_.channel->failure(), c.joiner_says);
    EXPECT_EQ(both_connected(), !c.host_says);
  }
}

TEST_F(PeerChannelPair, AnEventGoesReliablyAndAgainInUpdatesWithTheProgressAndTheRoundTrip) {
  make("1.0.0", "1.0.0");
  serve_both(std::chrono::seconds(2), [&] { return both_connected(); });
  ASSERT_TRUE(both_connected());
  // The joiner's first delay comes from the handshake.
  EXPECT_GE(joiner_.streams.delay_steps, 1);

  online::WireEvent key;
  key.kind = online::WireEvent::Kind::Key;
  key.keystroke = services::Keystroke::character('W');
  key.target_ns = 150'000'000;
  // KeptStreams does not count what its channel sends, so the test sets the event count and
  // progress by hand, before the event goes out.
  host_.streams.sent = 1;
  host_.streams.progress_ns = 150'000'000;
  host_.channel->send_event(key);
  // Progress needs one update to arrive, while a round trip needs an answer to come back, so the
  // wait covers both.
  serve_both(std::chrono::seconds(2), [&] {
    return joiner_.streams.peer_progress_ns == 150'000'000 &&
           host_.channel->timing().round_trip_ms() >= 0;
  });
  // Exactly one, although the event travels reliably and again in updates: the copies are dropped
  // by sequence number.
  ASSERT_EQ(joiner_.streams.events.size(), 1u);
  EXPECT_EQ(joiner_.streams.events[0], key);
  EXPECT_EQ(joiner_.streams.peer_progress_ns, 150'000'000);
  // Heartbeats echo each other's stamps: the host has measured a round trip.
  EXPECT_GE(host_.channel->timing().round_trip_ms(), 0);
  EXPECT_EQ(host_.channel->peer_address(), "in-process joiner");
}

TEST_F(PeerChannelPair, APeerGoneQuietIsNotedThenBackThenGoneAfterTheTimeout) {
  make("1.0.0", "1.0.0");
  serve_both(std::chrono::seconds(2), [&] { return both_connected(); });
  ASSERT_TRUE(both_connected());
  // The joiner says nothing for more than a second, while the host goes on.
  const auto host_alone = [&](std::chrono::milliseconds how_long) {
    const auto until = Clock::now() + how_long;
    while (Clock::now() < until) {
      host_.channel->take_news(Clock::now() + std::chrono::milliseconds(5));
      host_.channel->keep_time(Clock::now());
    }
  };
  // 1.2 s lies between the one second that earns a note and the two second timeout. The exact text
  // below also shows that the note is written once, though keep_time runs many times during the
  // silence.
  host_alone(std::chrono::milliseconds(1200));
  EXPECT_EQ(host_.notes.str(), "zepra: waiting for PLAYER 2 (no word for a second)\n");
  EXPECT_TRUE(host_.channel->liveness().shows_silence(Clock::now()));
  serve_both(std::chrono::milliseconds(300));
  // serve_both does not call keep_time, so it is called here before the notes are read.
  host_.channel->keep_time(Clock::now());
  EXPECT_EQ(host_.notes.str(),
            "zepra: waiting for PLAYER 2 (no word for a second)\nzepra: PLAYER 2 is back\n");
  EXPECT_FALSE(host_.channel->failure());
  // The silence is counted afresh after the return: 2.2 s is past the timeout by itself.
  host_alone(std::chrono::milliseconds(2200));
  EXPECT_EQ(host_.channel->failure(), "PLAYER 2 is gone: no word for 2 s");
}

TEST_F(PeerChannelPair, TheGoodbyeBringsTheLastProgressAndThePeerSeesItLeave) {
  make("1.0.0", "1.0.0");
  serve_both(std::chrono::seconds(2), [&] { return both_connected(); });
  ASSERT_TRUE(both_connected());
  // The joiner is not served again after this, so the host can learn of these 7 s only through the
  // goodbye.
  joiner_.streams.progress_ns = 7'000'000'000;
  joiner_.channel->say_goodbye();
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (!host_.channel->peer_left() && Clock::now() < until) {
    host_.channel->take_news(Clock::now() + std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(host_.channel->peer_left());
  EXPECT_FALSE(host_.channel->failure());
  EXPECT_EQ(host_.streams.peer_progress_ns, 7'000'000'000);
}

TEST_F(PeerChannelPair, AStuckPeerIsToldFromItsLastStepForward) {
  make("1.0.0", "1.0.0");
  serve_both(std::chrono::seconds(2), [&] { return both_connected(); });
  ASSERT_TRUE(both_connected());
  joiner_.streams.progress_ns = 100'000'000;
  serve_both(std::chrono::seconds(2), [&] { return host_.streams.peer_progress_ns > 0; });
  // Later moments are passed in as arguments, so the test needs no sleeping to reach them.
  const auto at = Clock::now();
  host_.channel->keep_time(at);  // the peer's step forward, seen now
  // Held for longer than the timeout, but the peer moved on within it.
  EXPECT_FALSE(host_.channel->stuck(at + std::chrono::seconds(1), at - std::chrono::seconds(5)));
  EXPECT_FALSE(host_.channel->failure());
  // Three seconds after the last step forward is over the two second limit, and the hold began
  // earlier still. Answering true also leaves the failure that is read next.
  EXPECT_TRUE(host_.channel->stuck(at + std::chrono::seconds(3), at - std::chrono::seconds(5)));
  EXPECT_EQ(host_.channel->failure(), "PLAYER 2 is stuck: no progress for 2 s");
}

}  // namespace
