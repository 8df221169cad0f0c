// The reasons a player and a spectator end on when the other side's message
// is no message or breaks the rules: one wording for both.
#include "online/peer_message.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/lockstep.hpp"
#include "online/wire.hpp"
#include "services/keyboard.hpp"

namespace {

// The handler stands in for the lockstep: it returns normally or throws what the lockstep would
// throw. No reason means the message was accepted.
struct Case {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::function<void()> handling;  // what handling the message does
  std::optional<std::string> reason;
};

TEST(PeerMessage, EachFaultBecomesItsOneLineReason) {
  // Every case uses the same well-formed update, so decoding succeeds and a reason can come only
  // from the handler.
  const std::vector<std::uint8_t> update = online::encode(online::Update{});
  const Case cases[] = {
      {"a message handled", update, [] {}, std::nullopt},
      {"a key of the other cycle", update,
       [] { throw online::ForeignKeyError(1, services::Keystroke::character('W')); },
       "PLAYER 2 sent a key for cycle 1 (W)"},
      {"nonsense", update, [] { throw online::LockstepError("its events went back"); },
       "PLAYER 2 sent nonsense (its events went back)"},
      {"games that differ", update,
       [] { throw online::LockstepError("the two games differ: their displays are not the same"); },
       "the two games differ: their displays are not the same; the trace and the recording are "
       "kept"},
  };
  for (const Case& c : cases) {
    // Counted before the handler gets to throw, so the count is 1 in the failing cases too. It
    // shows that the exception was turned into a reason after one call, without a second try.
    int handled = 0;
    const std::optional<std::string> reason =
        online::take_peer_message(c.bytes, "PLAYER 2", [&](const online::Message& message) {
          EXPECT_TRUE(std::holds_alternative<online::Update>(message)) << c.name;
          ++handled;
          c.handling();
        });
    EXPECT_EQ(handled, 1) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

// Decoding fails before the handler is reached. Only the start and the closing bracket of the
// reason are compared, which leaves the decoder's own detail free to change.
TEST(PeerMessage, BytesThatAreNoMessageAreNeverHandled) {
  const std::vector<std::uint8_t> junk = {'Z', 'C', 9, 9};
  bool handled = false;
  const std::optional<std::string> reason =
      online::take_peer_message(junk, "PLAYER 1", [&](const online::Message&) { handled = true; });
  EXPECT_FALSE(handled);
  ASSERT_TRUE(reason.has_value());
  EXPECT_TRUE(reason->starts_with("PLAYER 1 sent a bad message (")) << *reason;
  EXPECT_TRUE(reason->ends_with(")")) << *reason;
}

}  // namespace
