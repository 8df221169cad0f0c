// A link: what carries one side's messages to one peer and back. The peer
// channel (peer_channel.hpp) speaks the protocol over it and knows nothing
// of the transport; ENet between two machines (enet_link.hpp), an
// in-process pair for tests (in_process_link.hpp) and a WebSocket to a
// relay all sit behind this one interface.
//
// The contract every link keeps:
//   - A message is a whole run of bytes, at most `max_message_bytes()` long
//     (the limit the link was made with). It arrives whole or not at all:
//     never cut, never joined to another, never changed.
//   - Reliable messages arrive once each, in the order they were sent, as
//     long as the link stays open.
//   - Unreliable messages may be lost, and may arrive before reliable ones
//     sent earlier; among themselves they never arrive twice nor out of
//     order (a late one is dropped). Send only what a later message makes
//     good again.
//   - The peer is untrusted: a message from it larger than the limit closes
//     the link with the reason "the peer sent a message larger than N bytes"
//     (N the limit); it is never dropped in silence.
//   - A link starts Waiting (listening for a peer, or reaching one), becomes
//     Open once the peer is there and ends Closed, for good, with a reason
//     (`closed_reason()`: "cannot reach HOST:PORT", "the peer left", ...).
//     Messages that came before the close can still be received after
//     state() says Closed: take them all before looking at the state.
//   - Nothing here reads a message or keeps time for the protocol: a peer
//     that stays open and says nothing is the peer channel's business.
//
// Waiting: `wait()` rests in the operating system until a message or a
// change of state may be there, `wake()` is called (from any thread), or the
// time is up. A host that waits on other things too (a window's events)
// instead polls `wait_fd()`, which becomes readable in the same cases, and
// then calls receive(). Each link needs a receive() or a wait() at least
// every `kLongestRest` to keep its own transport alive (resends,
// keep-alives); wait() never rests longer.
//
// One thread uses a link at a time, except for wake(), which any thread may
// call at any time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace online {

// A link could not be made (the port is taken, the name is unknown).
class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RelayLink;

class Link {
 public:
  enum class State { Waiting, Open, Closed };
  enum class Delivery { Reliable, Unreliable };

  // The longest a link may go without a receive() or wait().
  static constexpr std::chrono::milliseconds kLongestRest{200};

  virtual ~Link() = default;
  Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  virtual State state() const = 0;
  // Why the link closed (one phrase, no program name); empty until then.
  virtual std::string closed_reason() const = 0;
  // The peer's address as a person would write it ("192.0.2.7"), or a name
  // for a peer that has none; empty while Waiting.
  virtual std::string peer_address() const = 0;
  virtual std::size_t max_message_bytes() const = 0;

  // Sends `message` (at most max_message_bytes(); a longer one is not sent
  // and returns false). False too when the link is not Open.
  virtual bool send(std::span<const std::uint8_t> message, Delivery delivery) = 0;
  // The next message that has come, without waiting; nothing when none has.
  virtual std::optional<std::vector<std::uint8_t>> receive() = 0;
  // Rests until something may have come, wake() is called or `longest` has
  // passed (at most kLongestRest); true unless the time ran out.
  virtual bool wait(std::chrono::nanoseconds longest) = 0;
  // Makes the current or next wait() return at once. Any thread.
  virtual void wake() = 0;
  // Readable whenever wait() would return at once (never read from it).
  virtual int wait_fd() const = 0;
  // Says goodbye: what was sent still goes out first, for at most `linger`.
  // The link is Closed afterwards ("this side left").
  virtual void close(std::chrono::milliseconds linger) = 0;
  // This link as a link to a relay (relay_link.hpp), which names the match
  // by a code; none for any other. Asked of the link rather than found by
  // a cast, so that the page builds without run-time type information.
  virtual const RelayLink* relay() const { return nullptr; }
};

}  // namespace online
