// The relay's rules, with no network: a recording outbox stands for the
// clients. Pairing, forwarding, spectators (live and late), every refusal,
// and how matches end and codes expire.
#include "relay/relay.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using relay::ClientId;
using namespace std::chrono_literals;

// One message as the relay handed it over, with its bytes copied out of the Outgoing, so that a
// test can look at it long after the send returned.
struct Received {
  bool text = false;
  std::string bytes;
  bool droppable = false;
};
struct Closing {
  std::uint16_t code = 0;
  std::string reason;
};

// Plays the network's part and also enforces two rules in every test that uses it: nothing is sent
// to a client after its close, and no client is closed twice. Records are kept by client id and
// stay until a test assigns a fresh outbox, so an id that was closed cannot be used again before
// that.
class RecordingOutbox : public relay::Outbox {
 public:
  void send(ClientId client, const relay::Outgoing& message) override {
    EXPECT_FALSE(closed.contains(client)) << "sent to client " << client << " after its close";
    received[client].push_back({message.text,
                                std::string(message.bytes->begin(), message.bytes->end()),
                                message.droppable});
  }
  void close(ClientId client, std::uint16_t code, std::string_view reason) override {
    EXPECT_FALSE(closed.contains(client)) << "client " << client << " closed twice";
    closed[client] = {code, std::string(reason)};
  }
  std::map<ClientId, std::vector<Received>> received;
  std::map<ClientId, Closing> closed;
};

// Drives a Relay directly. Requests and messages go in through say and send, what the relay
// answers is read back from outbox_, and time stands still unless a test moves now_. Moving now_
// does nothing by itself: the relay learns the time from the next call that carries it, which for
// expiry and idleness is tick.
class RelayTest : public ::testing::Test {
 protected:
  // Codes are drawn from a counter, not at random, so the first host of a test is given the value
  // 1, shown as AAAA-AAAB, and the second the value 2.
  explicit RelayTest(relay::Limits limits = small_limits())
      : relay_(limits, outbox_, [this] { return relay::MatchCode{next_code_++}; }) {}

  // Bounds low enough to reach in a few calls. Tests repeat these numbers in the reasons they
  // expect and in their byte and message counts, so a change here must be carried over to them.
  static relay::Limits small_limits() {
    relay::Limits limits;
    limits.max_message_bytes = 64;
    limits.max_messages_per_second = 10;
    limits.max_clients_per_address = 4;
    limits.max_matches = 2;
    limits.max_spectators = 2;
    limits.max_history_bytes = 40;
    return limits;
  }

  // Clients share one address by default, of which small_limits allows four at a time. A test that
  // needs more open clients has to pass other addresses.
  bool connect(ClientId id, const std::string& address = "192.0.2.1") {
    return relay_.connected(id, address, now_);
  }
  void say(ClientId id, const std::string& text) { relay_.received(id, true, bytes(text), now_); }
  // Puts the flag byte in front of the payload, as a player's client would. The joined string is a
  // temporary that is gone when this call returns, so the relay has to copy whatever it keeps or
  // forwards later.
  void send(ClientId id, std::uint8_t flags, const std::string& payload) {
    relay_.received(id, false, bytes(std::string(1, static_cast<char>(flags)) + payload), now_);
  }
  // A view, not a copy: the string must outlive the use of the span.
  static std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }
  // The host's code as it was told.
  std::string host(ClientId id) {
    // Connects the client first, so the id must not be in use. The code is what follows the five
    // characters of "code ".
    connect(id);
    say(id, "host");
    const std::string said = last(id).bytes;
    EXPECT_TRUE(said.starts_with("code ")) << said;
    return said.substr(5);
  }
  // Host 1 and joiner 2 in one match; its code.
  std::string pair() {
    // Uses ids 1 and 2 and leaves "paired" as the last message of both. The host has "code ..."
    // before it, while for the joiner it is the first message.
    const std::string code = host(1);
    connect(2);
    say(2, "join " + code);
    return code;
  }
  // Returns an empty Received when nothing came, so that the test reports the failure and goes on
  // instead of reading the back of an empty vector.
  Received last(ClientId id) {
    EXPECT_FALSE(outbox_.received[id].empty());
    return outbox_.received[id].empty() ? Received{} : outbox_.received[id].back();
  }
  // Leaves out the relay's own text messages (code, paired, watching) and keeps the flag byte at
  // the front of each forwarded one.
  std::vector<std::string> binaries(ClientId id) {
    std::vector<std::string> out;
    for (const Received& r : outbox_.received[id]) {
      if (!r.text) out.push_back(r.bytes);
    }
    return out;
  }
  // Empty while the client is open, so EXPECT_FALSE(closed(id)) reads as "still connected". It
  // looks with find, because operator[] would insert an entry and RecordingOutbox would then take
  // the client for closed.
  std::optional<Closing> closed(ClientId id) {
    const auto found = outbox_.closed.find(id);
    if (found == outbox_.closed.end()) return std::nullopt;
    return found->second;
  }

  RecordingOutbox outbox_;
  std::uint64_t next_code_ = 1;
  // Starts well away from the clock's zero: 1000 seconds on a clock that counts nanoseconds.
  relay::Clock::time_point now_{relay::Clock::duration(1'000'000'000'000)};
  // Declared last because it is built from outbox_ and its code source uses next_code_: both must
  // exist before it and outlive it.
  relay::Relay relay_;
};

// Built from a count and a character, since the literal "\0" would convert to an empty string.
const std::string kFromHost(1, '\0');
// The joiner also sends flag 0. The 0x02 is set by the relay, so that a receiver can tell which
// player a message came from.
const std::string kFromJoiner(1, '\x02');
const std::string kUnreliableFromHost(1, '\x01');

TEST_F(RelayTest, PairsAHostAndAJoinerAndForwardsBothWaysWithTheSendersFlag) {
  const std::string code = pair();
  EXPECT_EQ(code, "AAAA-AAAB");
  EXPECT_EQ(last(1).bytes, "paired");
  EXPECT_EQ(last(2).bytes, "paired");
  EXPECT_TRUE(last(2).text);

  send(1, 0, "hello");
  send(2, 0, "welcome");
  send(1, relay::kUnreliable, "update");
  EXPECT_EQ(binaries(2), (std::vector<std::string>{kFromHost + "hello", "\x01update"}));
  EXPECT_EQ(binaries(1), std::vector<std::string>{kFromJoiner + "welcome"});
  // Entry 0 is "paired", so 1 is the reliable "hello" and 2 the unreliable "update". An unreliable
  // message is the kind the outbox may drop.
  EXPECT_FALSE(outbox_.received[2][1].droppable);
  EXPECT_TRUE(outbox_.received[2][2].droppable);
  EXPECT_EQ(relay_.counts().playing, 1u);
}

TEST_F(RelayTest, TakesTheCodeInAnyCaseWithoutTheDash) {
  host(1);
  connect(2);
  say(2, "join aaaaaaab");
  EXPECT_EQ(last(2).bytes, "paired");
}

TEST_F(RelayTest, ASpectatorGetsBothPlayersLiveAndALateOneTheWholeStreamFirst) {
  const std::string code = host(1);
  // Watching is allowed before anyone has joined, so this spectator sees the match from its first
  // message.
  connect(3);
  say(3, "watch " + code);
  EXPECT_EQ(last(3).bytes, "watching");
  connect(2);
  say(2, "join " + code);
  // The three reliable messages take 6 + 8 + 4 = 18 bytes with their flags, well within the 40
  // that small_limits keeps, so the late spectator below can still be given them all.
  send(2, 0, "hello");
  send(1, 0, "welcome");
  send(1, relay::kUnreliable, "old");
  send(1, relay::kUnreliable, "new");
  send(2, 0, "key");
  const std::vector<std::string> live = {kFromJoiner + "hello", kFromHost + "welcome", "\x01old",
                                         "\x01new", kFromJoiner + "key"};
  EXPECT_EQ(binaries(3), live);

  connect(4);
  say(4, "watch " + code);
  // The reliable stream from the start in order, then each player's latest
  // unreliable message (the joiner has sent none).
  EXPECT_EQ(binaries(4), (std::vector<std::string>{kFromJoiner + "hello", kFromHost + "welcome",
                                                   kFromJoiner + "key", "\x01new"}));
  // Having caught up, the late spectator gets new messages just as the early one does.
  send(2, 0, "later");
  EXPECT_EQ(binaries(4).back(), kFromJoiner + "later");
  EXPECT_EQ(binaries(3).back(), kFromJoiner + "later");
}

// With the relay's own bounds: messages as long as the game's longest.
class RelayAtDefaultsTest : public RelayTest {
 protected:
  // The 64 bytes of small_limits would refuse the longer messages sent here.
  RelayAtDefaultsTest() : RelayTest(relay::Limits{}) {}
};

TEST_F(RelayAtDefaultsTest, ALateSpectatorGetsKeptMessagesOfEveryLengthWhole) {
  const std::string code = pair();
  // Lengths about the byte boundaries of the kept stream's length field.
  std::vector<std::string> sent;
  // 254 to 257 lie on both sides of what one byte can count, with the flag byte added or not. 0
  // leaves a message that is nothing but its flag, and 4095 makes 4096 with it.
  for (const std::size_t length : {0, 1, 254, 255, 256, 257, 1023, 4095}) {
    std::string payload(length, '\0');
    // The letters start at a different place for most lengths, so a message cut, shifted or
    // swapped with another would not compare equal.
    for (std::size_t i = 0; i < length; ++i)
      payload[i] = static_cast<char>('a' + (i + length) % 26);
    // Even lengths go out from the host and odd ones from the joiner, so the kept stream also has
    // to remember who sent what.
    send(length % 2 == 0 ? 1 : 2, 0, payload);
    sent.push_back((length % 2 == 0 ? kFromHost : kFromJoiner) + payload);
  }
  connect(3);
  say(3, "watch " + code);
  EXPECT_EQ(binaries(3), sent);
  // Each message reached exactly one player: the host's are counted at client 2 and the joiner's
  // at client 1.
  EXPECT_EQ(binaries(2).size() + binaries(1).size(), sent.size());
}

TEST_F(RelayTest, APlayerLeavingEndsTheMatchForEveryoneAndFreesTheCode) {
  for (const bool host_leaves : {true, false}) {
    SCOPED_TRACE(host_leaves ? "the host leaves" : "the joiner leaves");
    // Emptied in place, since the relay holds on to this same object. The relay itself goes on
    // into the second round, which therefore uses other ids and gets another code.
    outbox_ = {};
    const ClientId base = host_leaves ? 10 : 20;
    const std::string code = host(base + 1);
    connect(base + 2);
    say(base + 2, "join " + code);
    connect(base + 3);
    say(base + 3, "watch " + code);
    relay_.disconnected(host_leaves ? base + 1 : base + 2, now_);
    const std::string reason =
        host_leaves ? "the host left the match" : "the joiner left the match";
    const ClientId other = host_leaves ? base + 2 : base + 1;
    ASSERT_TRUE(closed(other));
    EXPECT_EQ(closed(other)->code, relay::kEndedCloseCode);
    EXPECT_EQ(closed(other)->reason, reason);
    ASSERT_TRUE(closed(base + 3));
    EXPECT_EQ(closed(base + 3)->reason, reason);
    EXPECT_EQ(relay_.counts().matches, 0u);
    // Only the leaver was reported as disconnected, yet no client is left: the relay forgets those
    // it closes at once, without waiting for the server to report them gone.
    EXPECT_EQ(relay_.counts().clients, 0u);
    connect(base + 4);
    say(base + 4, "watch " + code);
    ASSERT_TRUE(closed(base + 4));
    EXPECT_EQ(closed(base + 4)->reason,
              "no match has the code " + code + " (unknown, expired or over)");
  }
}

TEST_F(RelayTest, ASpectatorLeavingLeavesTheMatchGoing) {
  const std::string code = pair();
  connect(3);
  say(3, "watch " + code);
  // Client 3 is in the match but is no player, so nobody is closed and the players go on.
  relay_.disconnected(3, now_);
  send(1, 0, "still on");
  EXPECT_EQ(binaries(2).back(), kFromHost + "still on");
  EXPECT_FALSE(closed(1));
  EXPECT_EQ(relay_.counts().spectators, 0u);
}

class RelayRefusalTest : public RelayTest {};

TEST_F(RelayRefusalTest, EachRefusalClosesTheClientNamingTheProblem) {
  const std::string code = pair();  // AAAA-AAAB, clients 1 and 2
  connect(3);
  // The spectator is set up before the cases because one of them has it send a key. With the two
  // players it takes three of the four places of the default address, so each refused client must
  // give its place back for a later case to connect from there.
  say(3, "watch " + code);
  // Each refusal: the reason it is closed with, and what the client does.
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"no match has the code AAAA-AAAZ (unknown, expired or over)",
       [&] { connect(100), say(100, "join AAAA-AAAZ"); }},
      {"the match AAAA-AAAB already has two players",
       [&] { connect(101, "192.0.2.2"), say(101, "join " + code); }},
      {"a spectator sends nothing (no keys, no requests)", [&] { send(3, 0, "key"); }},
      {"say host, join CODE or watch CODE first", [&] { connect(102), send(102, 0, "key"); }},
      {"unknown request (say host, join CODE or watch CODE)",
       [&] { connect(103, "192.0.2.3"), say(103, "play"); }},
      {"join needs a match code of 8 letters and digits, like ABCD-EFGH",
       [&] { connect(104, "192.0.2.3"), say(104, "join ABC"); }},
      {"a message larger than 64 bytes",
       [&] { connect(105, "192.0.2.3"), say(105, "host " + std::string(60, 'x')); }},
  };
  // Follows the cases in order: the clients they connect are 100, 101, 102 and so on. The
  // spectator's case acts on client 3 and must not use up a number, which holds because id++ is
  // evaluated only for the others.
  ClientId id = 100;
  for (const auto& [reason, act] : cases) {
    SCOPED_TRACE(reason);
    // The last case says "host " and 60 more characters, 65 bytes in all and one over the bound,
    // and is refused for its size before its words are looked at.
    act();
    const ClientId refused = reason.starts_with("a spectator") ? 3 : id++;
    ASSERT_TRUE(closed(refused));
    EXPECT_EQ(closed(refused)->code, relay::kRefusedCloseCode);
    EXPECT_EQ(closed(refused)->reason, reason);
  }
  // None of it touched the match.
  EXPECT_FALSE(closed(1));
  EXPECT_FALSE(closed(2));
  // Still being open is not enough: a message must also still get through.
  send(1, 0, "on");
  EXPECT_EQ(binaries(2).back(), kFromHost + "on");
}

TEST_F(RelayRefusalTest, BoundsOnAddressesMatchesAndSpectators) {
  // Four from one address, the fifth refused; others still welcome.
  for (ClientId id = 1; id <= 4; ++id) EXPECT_TRUE(connect(id));
  // A refused connection is reported twice over: connected returns false, and the outbox is told
  // to close the client with the reason.
  EXPECT_FALSE(connect(5));
  EXPECT_EQ(closed(5)->reason, "too many connections from 192.0.2.1 (at most 4)");
  EXPECT_TRUE(connect(6, "198.51.100.1"));
  // A closed connection frees its place.
  relay_.disconnected(4, now_);
  EXPECT_TRUE(connect(7));

  // Two matches are allowed, so the third host is the one refused.
  say(1, "host");
  say(2, "host");
  say(3, "host");
  EXPECT_EQ(closed(3)->reason, "the relay holds its most matches (2); try again later");

  const std::string code = last(1).bytes.substr(5);
  // Each spectator has an address of its own, so that the bound met is the one on spectators. 20
  // and 21 fill the two places and 22 is refused.
  for (ClientId id = 20; id <= 22; ++id) {
    connect(id, "203.0.113." + std::to_string(id));
    say(id, "watch " + code);
  }
  EXPECT_FALSE(closed(21));
  EXPECT_EQ(closed(22)->reason, "the match " + code + " has its most spectators (2)");
}

TEST_F(RelayRefusalTest, APlayerOverTheMessageRateIsCutOffAndTheOthersTold) {
  const std::string code = pair();
  connect(3);
  say(3, "watch " + code);
  // A burst of twice the rate goes through...
  for (int i = 0; i < 19; ++i) send(1, relay::kUnreliable, "u");
  EXPECT_FALSE(closed(1));
  // ...and after a second, ten more; the next one is over the bound.
  now_ += 1s;
  // One second gives back ten messages, not the whole burst of twenty, so ten pass and the
  // eleventh does not.
  for (int i = 0; i < 10; ++i) send(1, relay::kUnreliable, "u");
  EXPECT_FALSE(closed(1));
  send(1, relay::kUnreliable, "u");
  ASSERT_TRUE(closed(1));
  EXPECT_EQ(closed(1)->reason, "more than 10 messages a second");
  // The others are given the same reason wrapped in who it happened to, unlike a player that
  // leaves by itself.
  EXPECT_EQ(closed(2)->reason,
            "the host was cut off by the relay (more than 10 messages a second)");
  EXPECT_EQ(closed(3)->reason, closed(2)->reason);
}

TEST_F(RelayRefusalTest, PlayersMessagesMustCarryAKnownFlagAndSomeoneToGoTo) {
  host(1);
  send(1, 0, "early");
  EXPECT_EQ(closed(1)->reason, "nobody has joined yet: there is no one to send to");
  // pair uses client 1 again, whose close is still on record and would make every send to it count
  // as a failure.
  outbox_ = {};
  pair();
  send(2, 0x04, "x");
  EXPECT_EQ(closed(2)->reason, "a message with no flag byte or unknown flags");
  EXPECT_EQ(closed(1)->reason,
            "the joiner was cut off by the relay (a message with no flag byte or unknown flags)");
}

TEST_F(RelayRefusalTest, AMatchTooLongToKeepCanBeWatchedLiveButNotFromItsStart) {
  const std::string code = pair();
  connect(3);
  say(3, "watch " + code);
  send(1, 0, std::string(20, 'a'));  // 21 bytes kept
  send(1, 0, std::string(20, 'b'));  // 42: over the 40 kept
  // Going over the bound drops all that was kept, not just the message that did not fit: a stream
  // without its start is of no use to a late spectator.
  EXPECT_EQ(relay_.counts().history_bytes, 0u);
  EXPECT_EQ(binaries(3).size(), 2u);
  connect(4);
  say(4, "watch " + code);
  EXPECT_EQ(closed(4)->reason,
            "the match " + code + " has gone on too long to watch from its start");
  // The match itself is untouched, and those already watching still get everything.
  send(2, 0, "c");
  EXPECT_EQ(binaries(3).back(), kFromJoiner + "c");
}

TEST_F(RelayTest, AnUnjoinedCodeExpiresAfterTenMinutes) {
  const std::string code = host(1);
  connect(3);
  say(3, "watch " + code);
  // Ten minutes less a second: nearly ten times the idle bound of 60 seconds, and still one second
  // short of the expiry.
  now_ += 9min + 59s;
  relay_.tick(now_);
  EXPECT_FALSE(closed(1));  // the host waits in silence, not idle
  now_ += 2s;
  relay_.tick(now_);
  ASSERT_TRUE(closed(1));
  EXPECT_EQ(closed(1)->code, relay::kEndedCloseCode);
  EXPECT_EQ(closed(1)->reason,
            "nobody joined within 10 minutes: the code " + code + " has expired");
  EXPECT_TRUE(closed(3));
  connect(2);
  say(2, "join " + code);
  // The two codes differ in meaning: the waiting host's match ended, while this client asked for
  // something that is no longer there and is refused.
  EXPECT_EQ(closed(2)->code, relay::kRefusedCloseCode);
}

TEST_F(RelayTest, SilentClientsAndPlayersAreClosedButNotSpectators) {
  const std::string code = pair();
  connect(3);
  say(3, "watch " + code);
  connect(4);  // asks for nothing
  now_ += 30s;
  send(1, relay::kUnreliable, "u");
  // Silent by now: clients 2, 3 and 4 for 61 seconds, client 1 for 31.
  now_ += 31s;
  relay_.tick(now_);
  EXPECT_EQ(closed(4)->reason, "said nothing for 60 seconds");
  // The joiner said nothing since it joined; the host spoke 31 s ago.
  EXPECT_EQ(closed(2)->reason, "said nothing for 60 seconds");
  EXPECT_EQ(closed(1)->reason, "the joiner was cut off by the relay (said nothing for 60 seconds)");
  // The spectator was silent just as long as the joiner, but the reason it gets is the match's end
  // and not its own silence.
  EXPECT_EQ(closed(3)->reason, closed(1)->reason);
}

TEST_F(RelayTest, IdleTimeRunsFromTheLastWordHeardAndForAWaitingHostFromItsJoiner) {
  const std::string code = pair();
  now_ += 50s;
  send(1, 0, "a");
  send(2, 0, "b");
  now_ += 11s;
  relay_.tick(now_);  // 61 s since the match began, 11 s since each spoke
  now_ += 48s;
  relay_.tick(now_);  // 59 s since each spoke
  EXPECT_FALSE(closed(1));
  EXPECT_FALSE(closed(2));

  // A host that has waited long for its joiner, looked at all along.
  const std::string waiting = host(3);
  // Five minutes of ticks, each a full idle time apart but together short of the ten minutes after
  // which the code would expire.
  for (int minute = 0; minute < 5; ++minute) {
    now_ += 60s;
    relay_.tick(now_);
  }
  EXPECT_TRUE(closed(1));  // the first match went idle meanwhile
  EXPECT_FALSE(closed(3));
  connect(4);
  say(4, "join " + waiting);
  now_ += 30s;
  send(4, 0, "c");  // only the host stays silent
  // 30 + 29 = 59 seconds since the join, so the host is still within the bound although its own
  // last word, "host", is over six minutes old.
  now_ += 29s;
  relay_.tick(now_);
  EXPECT_FALSE(closed(3));
  // Now 61 seconds since the join. The joiner spoke 31 seconds ago, so the host alone is at fault.
  now_ += 2s;
  relay_.tick(now_);
  ASSERT_TRUE(closed(3));
  EXPECT_EQ(closed(3)->reason, "said nothing for 60 seconds");
}

TEST_F(RelayTest, ACodeGivenAgainLivesItsOwnTenMinutesNotThoseOfItsEarlierMatch) {
  const std::string code = host(1);
  relay_.disconnected(1, now_);  // its match ends, and the code with it
  now_ += 5min;
  // Set back because the first host moved the counter on to 2.
  next_code_ = 1;  // the next host is given the same code
  EXPECT_EQ(host(2), code);
  // 10:01 after the first match began but only 5:01 into the second. An expiry remembered by code
  // alone would close the wrong match here.
  now_ += 5min + 1s;
  relay_.tick(now_);  // the first match would have expired now
  EXPECT_FALSE(closed(2));
  now_ += 5min;
  relay_.tick(now_);
  ASSERT_TRUE(closed(2));
  EXPECT_EQ(closed(2)->reason,
            "nobody joined within 10 minutes: the code " + code + " has expired");
}

TEST_F(RelayTest, StoppingEndsEveryMatchAndClosesEveryClient) {
  const std::string code = pair();
  connect(3);
  say(3, "watch " + code);
  // In no match at all, so it shows that closing goes over the clients and not just over the
  // matches.
  connect(4);
  relay_.close_all("the relay is shutting down");
  for (ClientId id = 1; id <= 4; ++id) {
    ASSERT_TRUE(closed(id));
    EXPECT_EQ(closed(id)->reason, "the relay is shutting down");
  }
  EXPECT_EQ(relay_.counts().clients, 0u);
  // What the server reports afterwards is ignored.
  relay_.disconnected(1, now_);
  // Nothing is asserted here directly. If the relay still answered client 2, RecordingOutbox would
  // fail the test for a send after the close.
  relay_.received(2, true, bytes("host"), now_);
}

}  // namespace
