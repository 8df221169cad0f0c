// The message bytes: every kind comes back as it went, and the decoder
// refuses what is cut short, too long, of another protocol or out of range,
// saying what was wrong.
#include "online/wire.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using online::decode;
using online::encode;
using online::Message;
using online::WireEvent;

// Sets only what a key event needs; the other fields keep their defaults, so they also compare
// equal after a round trip.
WireEvent key(std::int64_t target, std::uint8_t code) {
  WireEvent e;
  e.kind = WireEvent::Kind::Key;
  e.target_ns = target;
  e.keystroke = services::Keystroke::character(code);
  return e;
}

// The hash has eight different bytes, so one lost or swapped on the way shows when the messages
// are compared. The target time stays at its default.
WireEvent rest_word(std::uint64_t polls, bool finished, bool more_polls) {
  WireEvent e;
  e.kind = WireEvent::Kind::Rest;
  e.rest_polls = polls;
  e.finished = finished;
  e.more_polls = more_polls;
  e.display_hash = 0x0123456789abcdefULL;
  return e;
}

TEST(Wire, EveryKindOfMessageComesBackAsItWent) {
  WireEvent brk;
  brk.kind = WireEvent::Kind::Break;
  brk.target_ns = 5'000'000'000;
  // Borrowed for its kind and target only: the keystroke is replaced on the next line.
  WireEvent extended = key(7, 0);
  extended.keystroke = services::Keystroke::extended(0x48);
  online::Update update{123456789, 9, 4, 1000, 990, 3, 25, 7, {brk, rest_word(12, false, true)}};
  // The batch mixes key, break and rest events, so a wrong length read for one would throw off the
  // event after it.
  const std::vector<Message> messages = {
      online::Hello{online::kProtocol, "1.0.0"},
      online::Welcome{online::kProtocol, "1.0.0"},
      online::Refusal{7, "2.3.4-beta"},
      online::EventBatch{3, {key(50'000'000, 'W'), extended, brk, rest_word(40, true, false)}},
      update,
  };
  for (const Message& message : messages) {
    const online::Decoded decoded = decode(encode(message));
    // Has to stop the test here, because the next line dereferences the optional.
    ASSERT_TRUE(decoded.message.has_value()) << decoded.error;
    EXPECT_EQ(*decoded.message, message);
  }
}

struct BadCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // Looked for anywhere in the decoder's error, so the rest of the wording may change freely.
  const char* error_part;
};

std::vector<std::uint8_t> batch_bytes() {
  return encode(online::EventBatch{1, {key(1, 'D')}});
}

// Works on its own copy; at() throws if the offset lies outside the message.
std::vector<std::uint8_t> with(std::vector<std::uint8_t> bytes, std::size_t at,
                               std::uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

// The drop must not exceed the size, or the unsigned subtraction wraps round to a huge length.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

std::vector<std::uint8_t> plus(std::vector<std::uint8_t> bytes, std::uint8_t extra) {
  bytes.push_back(extra);
  return bytes;
}

// Counting from 0, the count is byte 9, the event's kind byte 10, its target bytes 11 to 18 and
// its scan byte 20, making 21 bytes. Low bytes come first, so 0x80 at 18 sets the target's sign,
// and cutting 11 bytes leaves just the header with its count. In a rest event byte 19 holds the
// flags, and 3 sets both.
TEST(Wire, RefusesWhatIsNotAWellFormedMessage) {
  // Events: "ZC", kind 4, protocol (2), first_seq (4), count, then kind 1,
  // target (8), code, scan.
  const std::vector<BadCase> cases = {
      {"empty", {}, "not ours"},
      {"another magic", with(batch_bytes(), 0, 'X'), "not ours"},
      {"header cut", {'Z', 'C', 4, 1}, "cut short"},
      {"unknown kind", with(batch_bytes(), 2, 9), "unknown kind"},
      {"other protocol", with(batch_bytes(), 3, 2), "protocol 2"},
      {"event cut", cut(batch_bytes(), 1), "cut short"},
      {"bytes left over", plus(batch_bytes(), 0), "left over"},
      {"too many events", with(batch_bytes(), 9, 200), "200 events"},
      {"no events", cut(with(batch_bytes(), 9, 0), 11), "empty or misnumbered"},
      {"event numbered 0", with(batch_bytes(), 5, 0), "misnumbered"},
      {"unknown event", with(batch_bytes(), 10, 8), "unknown kind 8"},
      {"negative time", with(batch_bytes(), 18, 0x80), "before the game began"},
      {"rest word flags",
       cut(with(encode(online::EventBatch{1, {rest_word(3, true, false)}}), 19, 3), 0),
       "bad flags"},
      {"empty version", {'Z', 'C', 1, 1, 0, 0}, "version of 0 bytes"},
      {"unprintable version", {'Z', 'C', 1, 1, 0, 1, '\n'}, "not printable"},
      {"oversized", std::vector<std::uint8_t>(online::kMaxMessageBytes + 1, 'Z'), "bytes"},
      {"update repeating events never sent",
       encode(online::Update{1, 0, 1, 1, 0, 0, 0, 1, {key(1, 'A')}}), "no sense"},
  };
  for (const BadCase& c : cases) {
    const online::Decoded decoded = decode(c.bytes);
    // Expectations rather than assertions, so one failing case does not hide those after it.
    EXPECT_FALSE(decoded.message.has_value()) << c.name;
    EXPECT_NE(decoded.error.find(c.error_part), std::string::npos)
        << c.name << ": " << decoded.error;
  }
}

// Unlike an event batch, a hello is decoded whatever protocol number it carries, which leaves its
// version readable.
TEST(Wire, AHandshakeOfAnotherProtocolStillNamesItsVersion) {
  const online::Decoded decoded = decode(encode(online::Hello{9, "9.9.9"}));
  ASSERT_TRUE(decoded.message.has_value()) << decoded.error;
  EXPECT_EQ(std::get<online::Hello>(*decoded.message).version, "9.9.9");
  EXPECT_EQ(std::get<online::Hello>(*decoded.message).protocol, 9);
}

}  // namespace
