// The messages two sides of an online match exchange, and their bytes. The
// peer is untrusted: decode() accepts only a message of the right size,
// version and ranges, and says in a few words what was wrong otherwise. No
// network here, so the decoder can be fuzzed on its own.
//
// Every message starts with "ZC", its kind (one byte) and the protocol
// number (two bytes); numbers are little-endian. The three handshake kinds
// keep their layout in every protocol, so a side can always name the other's
// version when it refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "services/keyboard.hpp"

namespace online {

inline constexpr std::uint16_t kProtocol = 1;
inline constexpr std::size_t kMaxMessageBytes = 1024;
inline constexpr std::size_t kMaxVersionBytes = 32;
// Events in one batch, and earlier events repeated in one update.
inline constexpr std::size_t kMaxBatchEvents = 16;
inline constexpr std::size_t kMaxRepeatedEvents = 8;

// One thing a side did, in the order it did them (numbered from 1).
struct WireEvent {
  enum class Kind : std::uint8_t { Key = 1, Break = 2, Rest = 3 };
  Kind kind = Kind::Key;
  // Key and Break: the emulated time (ns) from which the event acts.
  std::int64_t target_ns = 0;
  services::Keystroke keystroke;  // Key only
  // Rest: the rest after this many polls ends here; every earlier event of
  // this side not yet placed goes to the poll after it.
  std::uint64_t rest_polls = 0;
  bool finished = false;           // Rest: this side will never type again
  bool more_polls = false;         // Rest: this side types only after more polls
  std::uint64_t display_hash = 0;  // Rest: the display at that rest
  bool operator==(const WireEvent&) const = default;
};

// Joiner to host, first thing.
struct Hello {
  std::uint16_t protocol = kProtocol;
  std::string version;
  bool operator==(const Hello&) const = default;
};
// Host to joiner: the same version; the match is on.
struct Welcome {
  std::uint16_t protocol = kProtocol;
  std::string version;
  bool operator==(const Welcome&) const = default;
};
// Host to joiner: another version; the host's is named.
struct Refusal {
  std::uint16_t protocol = kProtocol;
  std::string version;
  bool operator==(const Refusal&) const = default;
};
// Events first_seq, first_seq + 1, ... (sent reliably, in order).
struct EventBatch {
  std::uint32_t first_seq = 1;
  std::vector<WireEvent> events;
  bool operator==(const EventBatch&) const = default;
};
// Where the sender stands, sent often and unreliably: every Key and Break
// it will still send acts at progress_ns or later, once the receiver has its
// first events_sent events. Carries the last few events again (so a lost
// packet costs no resend), and what measures the round trip and the loss.
struct Update {
  std::int64_t progress_ns = 0;
  std::uint32_t events_sent = 0;
  std::uint32_t update_number = 0;  // counts updates, for the loss
  std::uint32_t stamp_ms = 0;       // the sender's clock
  std::uint32_t echo_ms = 0;        // the last stamp_ms received (0: none)
  std::uint16_t echo_age_ms = 0;    // how long the sender held it
  std::uint16_t loss_permille = 0;  // updates the sender found lost
  std::uint32_t first_seq = 1;      // of `recent`
  std::vector<WireEvent> recent;
  bool operator==(const Update&) const = default;
};

using Message = std::variant<Hello, Welcome, Refusal, EventBatch, Update>;

std::vector<std::uint8_t> encode(const Message& message);

struct Decoded {
  std::optional<Message> message;
  std::string error;  // when there is no message: what was wrong
};
Decoded decode(std::span<const std::uint8_t> bytes);

}  // namespace online
