// Message bytes: a writer and a bounds-checked reader.
#include "online/wire.hpp"

#include <type_traits>

namespace online {

namespace {

// These numbers are the kind byte on the wire, so changing one breaks the exchange with a side
// that still has the old value. The handshake kinds matter most, as they must be readable across
// protocols.
enum class Kind : std::uint8_t { Hello = 1, Welcome = 2, Refusal = 3, Events = 4, Update = 5 };

class Writer {
 public:
  void u8(std::uint8_t value) { bytes.push_back(value); }
  void u16(std::uint16_t value) { little(value, 2); }
  void u32(std::uint32_t value) { little(value, 4); }
  void u64(std::uint64_t value) { little(value, 8); }
  void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
  // The length goes into one byte and the reader takes 1 to 32 characters, so the caller must keep
  // the version within that.
  void text(const std::string& value) {
    u8(static_cast<std::uint8_t>(value.size()));
    bytes.insert(bytes.end(), value.begin(), value.end());
  }
  // Writes only the fields that the kind uses: 11 bytes for a Key, 9 for a Break, 18 for a Rest. A
  // full batch of 16 rests is then 10 + 16 * 18 = 298 bytes, well within kMaxMessageBytes.
  // Reader::event must read the same fields in the same order.
  void event(const WireEvent& e) {
    u8(static_cast<std::uint8_t>(e.kind));
    switch (e.kind) {
      case WireEvent::Kind::Key:
        i64(e.target_ns);
        u8(e.keystroke.code);
        u8(e.keystroke.scan);
        break;
      case WireEvent::Kind::Break:
        i64(e.target_ns);
        break;
      case WireEvent::Kind::Rest:
        u64(e.rest_polls);
        // Bit 0 is finished and bit 1 more_polls. A rest may set one of them at most: both
        // together make 3, which the reader refuses.
        u8(static_cast<std::uint8_t>((e.finished ? 1 : 0) | (e.more_polls ? 2 : 0)));
        u64(e.display_hash);
        break;
    }
  }
  std::vector<std::uint8_t> bytes;

 private:
  // Low byte first, whatever the machine's own order: 0x0102 with a count of 2 goes out as 02 01.
  void little(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
};

// Each read checks the bytes left before it moves at_, so at_ never passes the end of the message.
// A false return means the rest must not be read; the text and event readers also fill in `error`.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool u8(std::uint8_t& value) {
    std::uint64_t v = 0;
    if (!little(v, 1)) return false;
    value = static_cast<std::uint8_t>(v);
    return true;
  }
  bool u16(std::uint16_t& value) {
    std::uint64_t v = 0;
    if (!little(v, 2)) return false;
    value = static_cast<std::uint16_t>(v);
    return true;
  }
  bool u32(std::uint32_t& value) {
    std::uint64_t v = 0;
    if (!little(v, 4)) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
  }
  bool u64(std::uint64_t& value) { return little(value, 8); }
  bool i64(std::int64_t& value) {
    std::uint64_t v = 0;
    if (!u64(v)) return false;
    // The bits are kept as they came, so a negative time arrives negative and the range checks of
    // event() and decode() can refuse it.
    value = static_cast<std::int64_t>(v);
    return true;
  }
  // A version: 1..kMaxVersionBytes printable ASCII characters.
  bool text(std::string& value, std::string& error) {
    std::uint8_t length = 0;
    if (!u8(length)) return short_message(error);
    // Judged before the bytes are looked at, so a length of 33 is reported as such even when the
    // message is also cut short.
    if (length == 0 || length > kMaxVersionBytes) {
      error = "a version of " + std::to_string(length) + " bytes";
      return false;
    }
    // Written as a subtraction because at_ is at most the size, so it cannot wrap.
    if (bytes_.size() - at_ < length) return short_message(error);
    value.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + length));
    at_ += length;
    for (char c : value) {
      // The range leaves out the space (0x20) as well. A byte from 0x80 up fails whichever way
      // char is signed: it is either negative or above 0x7e.
      if (c < 0x21 || c > 0x7e) {
        error = "a version that is not printable text";
        return false;
      }
    }
    return true;
  }
  bool event(WireEvent& e, std::string& error) {
    std::uint8_t kind = 0;
    if (!u8(kind)) return short_message(error);
    // The switch is on the raw byte, so an unknown number ends in the default and is not cast to a
    // Kind first.
    switch (kind) {
      case static_cast<std::uint8_t>(WireEvent::Kind::Key):
        e.kind = WireEvent::Kind::Key;
        if (!i64(e.target_ns) || !u8(e.keystroke.code) || !u8(e.keystroke.scan))
          return short_message(error);
        break;
      case static_cast<std::uint8_t>(WireEvent::Kind::Break):
        e.kind = WireEvent::Kind::Break;
        if (!i64(e.target_ns)) return short_message(error);
        break;
      case static_cast<std::uint8_t>(WireEvent::Kind::Rest): {
        e.kind = WireEvent::Kind::Rest;
        std::uint8_t flags = 0;
        if (!u64(e.rest_polls) || !u8(flags) || !u64(e.display_hash)) return short_message(error);
        if (flags > 2) {
          error = "a rest word with bad flags";
          return false;
        }
        e.finished = flags == 1;
        e.more_polls = flags == 2;
        // A rest carries no target_ns, so it leaves before the time check below.
        return true;
      }
      default:
        error = "an event of unknown kind " + std::to_string(kind);
        return false;
    }
    if (e.target_ns < 0) {
      error = "an event before the game began";
      return false;
    }
    return true;
  }
  bool events(std::vector<WireEvent>& out, std::size_t most, std::string& error) {
    std::uint8_t count = 0;
    if (!u8(count)) return short_message(error);
    // Checked before the resize, so the sender's count cannot make the list longer than `most`. A
    // count of 0 passes here: an update may repeat nothing, while decode() refuses an empty batch
    // itself.
    if (count > most) {
      error = std::to_string(count) + " events in one message";
      return false;
    }
    out.resize(count);
    for (WireEvent& e : out) {
      if (!event(e, error)) return false;
    }
    return true;
  }
  bool at_end() const { return at_ == bytes_.size(); }
  // Returns false so that a failing read can set the error and leave in one statement.
  static bool short_message(std::string& error) {
    error = "a message cut short";
    return false;
  }

 private:
  bool little(std::uint64_t& value, int count) {
    if (bytes_.size() - at_ < static_cast<std::size_t>(count)) return false;
    value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += static_cast<std::size_t>(count);
    return true;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Keeps the protocol number as received, even when it is not kProtocol, so that the caller can
// name the other side's version.
template <typename Handshake>
Decoded read_handshake(Reader& in, std::uint16_t protocol) {
  Handshake message;
  message.protocol = protocol;
  Decoded result;
  if (!in.text(message.version, result.error)) return result;
  result.message = message;
  return result;
}

}  // namespace

// Checks nothing: the caller must keep to the limits that decode() enforces, and the event counts
// must fit their one byte.
std::vector<std::uint8_t> encode(const Message& message) {
  Writer out;
  out.u8('Z');
  out.u8('C');
  std::visit(
      [&out](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Hello> || std::is_same_v<M, Welcome> ||
                      std::is_same_v<M, Refusal>) {
          const Kind kind = std::is_same_v<M, Hello>     ? Kind::Hello
                            : std::is_same_v<M, Welcome> ? Kind::Welcome
                                                         : Kind::Refusal;
          out.u8(static_cast<std::uint8_t>(kind));
          // A handshake sends the protocol held in the message, while events and updates below
          // always send kProtocol.
          out.u16(m.protocol);
          out.text(m.version);
        } else if constexpr (std::is_same_v<M, EventBatch>) {
          out.u8(static_cast<std::uint8_t>(Kind::Events));
          out.u16(kProtocol);
          out.u32(m.first_seq);
          out.u8(static_cast<std::uint8_t>(m.events.size()));
          for (const WireEvent& e : m.events) out.event(e);
        } else {
          out.u8(static_cast<std::uint8_t>(Kind::Update));
          out.u16(kProtocol);
          out.i64(m.progress_ns);
          out.u32(m.events_sent);
          out.u32(m.update_number);
          out.u32(m.stamp_ms);
          out.u32(m.echo_ms);
          out.u16(m.echo_age_ms);
          out.u16(m.loss_permille);
          out.u32(m.first_seq);
          out.u8(static_cast<std::uint8_t>(m.recent.size()));
          for (const WireEvent& e : m.recent) out.event(e);
        }
      },
      message);
  return out.bytes;
}

// Gives either a message or an error. The checks go from the outside in: total size, the two
// marker bytes, kind and protocol, the fields, their ranges, and last that no byte is left.
Decoded decode(std::span<const std::uint8_t> bytes) {
  Decoded result;
  if (bytes.size() > kMaxMessageBytes) {
    result.error = "a message of " + std::to_string(bytes.size()) + " bytes";
    return result;
  }
  Reader in(bytes);
  std::uint8_t z = 0, c = 0, kind = 0;
  std::uint16_t protocol = 0;
  if (!in.u8(z) || !in.u8(c) || z != 'Z' || c != 'C') {
    result.error = "a message that is not ours";
    return result;
  }
  if (!in.u8(kind) || !in.u16(protocol)) {
    Reader::short_message(result.error);
    return result;
  }
  switch (kind) {
    case static_cast<std::uint8_t>(Kind::Hello):
      result = read_handshake<Hello>(in, protocol);
      break;
    case static_cast<std::uint8_t>(Kind::Welcome):
      result = read_handshake<Welcome>(in, protocol);
      break;
    case static_cast<std::uint8_t>(Kind::Refusal):
      result = read_handshake<Refusal>(in, protocol);
      break;
    case static_cast<std::uint8_t>(Kind::Events):
    case static_cast<std::uint8_t>(Kind::Update): {
      // Only the handshake layout is the same in every protocol, so the fields that follow here
      // can be read only when the numbers agree.
      if (protocol != kProtocol) {
        result.error = "protocol " + std::to_string(protocol) + " (this side speaks " +
                       std::to_string(kProtocol) + ")";
        return result;
      }
      if (kind == static_cast<std::uint8_t>(Kind::Events)) {
        EventBatch batch;
        if (!in.u32(batch.first_seq)) {
          Reader::short_message(result.error);
          return result;
        }
        if (!in.events(batch.events, kMaxBatchEvents, result.error)) return result;
        // Events are numbered from 1, so a first_seq of 0 names no event.
        if (batch.first_seq == 0 || batch.events.empty()) {
          result.error = "an empty or misnumbered batch of events";
          return result;
        }
        result.message = std::move(batch);
      } else {
        Update update;
        if (!in.i64(update.progress_ns) || !in.u32(update.events_sent) ||
            !in.u32(update.update_number) || !in.u32(update.stamp_ms) || !in.u32(update.echo_ms) ||
            !in.u16(update.echo_age_ms) || !in.u16(update.loss_permille) ||
            !in.u32(update.first_seq)) {
          Reader::short_message(result.error);
          return result;
        }
        if (!in.events(update.recent, kMaxRepeatedEvents, result.error)) return result;
        // The repeated events must be among those already sent. With events_sent 10 and 8
        // repeated, first_seq 3 ends at 3 - 1 + 8 = 10 and passes, while 4 would end at 11 and is
        // refused. The test for 0 comes earlier in the condition, so first_seq - 1 cannot wrap.
        if (update.progress_ns < 0 || update.first_seq == 0 || update.loss_permille > 1000 ||
            update.first_seq - 1 + update.recent.size() > update.events_sent) {
          result.error = "an update that makes no sense";
          return result;
        }
        result.message = std::move(update);
      }
      break;
    }
    default:
      result.error = "a message of unknown kind " + std::to_string(kind);
      return result;
  }
  // Looks only at a message that was read, so an error set by a failed handshake read is kept.
  if (result.message && !in.at_end()) {
    result.message.reset();
    result.error = "a message with bytes left over";
  }
  return result;
}

}  // namespace online
