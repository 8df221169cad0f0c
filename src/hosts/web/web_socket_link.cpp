// The relay link over the browser's WebSocket: a few calls into
// web/online.js (Module.zepraOnline), and the relay's words read here.
#include "hosts/web/web_socket_link.hpp"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "online/relay_client_words.hpp"

namespace hosts::web {

namespace {

// clang-format off
EM_JS(void, zepra_online_open, (const char* url, const char* request), {
  Module.zepraOnline.open(UTF8ToString(url), UTF8ToString(request));
});
// -1 nothing waiting; 0 a binary message, 1 a text one; its length in bytes.
EM_JS(int, zepra_online_next_kind, (int* length), {
  const message = Module.zepraOnline.inbox()[0];
  if (!message) return -1;
  if (message.bytes) {
    // The pointer arrives as a byte address, while HEAP32 is indexed in four-byte steps: address
    // 4096 is element 1024.
    HEAP32[length >> 2] = message.bytes.length;
    return 0;
  }
  HEAP32[length >> 2] = lengthBytesUTF8(message.text);
  return 1;
});
// Removes the message that zepra_online_next_kind just measured, so it may only follow a result of
// 0 or 1. A text is written with a closing NUL, so `into` needs length + 1 bytes.
EM_JS(void, zepra_online_take, (char* into, int length), {
  const message = Module.zepraOnline.inbox().shift();
  if (message.bytes) HEAPU8.set(message.bytes, into);
  else stringToUTF8(message.text, into, length + 1);
});
EM_JS(int, zepra_online_state, (), { return Module.zepraOnline.state(); });
EM_JS(int, zepra_online_opened, (), { return Module.zepraOnline.opened(); });
EM_JS(int, zepra_online_closed_code, (), { return Module.zepraOnline.closedCode(); });
EM_JS(int, zepra_online_closed_clean, (), { return Module.zepraOnline.closedClean(); });
EM_JS(int, zepra_online_closed_reason_bytes, (), { return lengthBytesUTF8(Module.zepraOnline.closedReason()) + 1; });
EM_JS(void, zepra_online_closed_reason, (char* into, int size), {
  stringToUTF8(Module.zepraOnline.closedReason(), into, size);
});
// slice copies the bytes out of the program's memory, so the caller may reuse its buffer as soon
// as this returns.
EM_JS(int, zepra_online_send, (const std::uint8_t* bytes, int length, int unreliable), {
  return Module.zepraOnline.send(HEAPU8.slice(bytes, bytes + length), unreliable !== 0) ? 1 : 0;
});
EM_JS(void, zepra_online_close, (), { Module.zepraOnline.close(); });
EM_JS(void, zepra_online_drop, (), { Module.zepraOnline.drop(); });
// The address's words: 0 the relay, 1 the code to join, 2 the one to watch.
EM_JS(int, zepra_online_address_bytes, (int which), {
  return lengthBytesUTF8(Module.zepraOnline.word(which)) + 1;
});
EM_JS(void, zepra_online_address_copy, (int which, char* into, int size), {
  stringToUTF8(Module.zepraOnline.word(which), into, size);
});
EM_JS(int, zepra_online_address_host, (), { return Module.zepraOnline.hosting(); });
// Suspends the C++ caller while the browser runs its own events, so the socket's state and inbox
// can differ afterwards.
EM_ASYNC_JS(void, zepra_online_sleep_ms, (double ms), { await Module.zepraPage.sleep(ms); });
// clang-format on

std::string address_word(int which) {
  // The size counts the closing NUL: a two-letter word gives 3, and the resize below cuts the
  // string back to 2. An empty word gives 1 and ends up empty.
  const int size = zepra_online_address_bytes(which);
  std::string word(static_cast<std::size_t>(size), '\0');
  zepra_online_address_copy(which, word.data(), size);
  word.resize(word.find('\0'));
  return word;
}

enum JsState : int { kReaching = 0, kOpen = 1, kClosed = 2 };

using Clock = std::chrono::steady_clock;

// The link goes from Waiting to Open to Closed, or straight to Closed, and never back. Incoming
// messages and a lost socket are noticed only inside receive() and wait(), so state() tells what
// the last of these calls found. The calls into the page carry no handle, so one link at a time
// may use them.
class WebSocketLink final : public online::RelayLink {
 public:
  explicit WebSocketLink(const online::RelayLinkSettings& settings)
      : settings_(settings),
        watching_(settings.request.kind == relay::Request::Kind::Watch),
        give_up_at_(Clock::now() + settings.give_up_after) {
    // Whoever joins or watches knows the code from the start; a host's stays empty until the relay
    // sends one.
    if (settings.request.kind != relay::Request::Kind::Host) {
      code_ = relay::shown(settings.request.code);
    }
    zepra_online_open(settings.url.text().c_str(), relay::request_text(settings.request).c_str());
  }
  ~WebSocketLink() override { zepra_online_drop(); }

  State state() const override { return state_; }
  std::string closed_reason() const override { return reason_; }
  std::string peer_address() const override {
    return state_ == State::Waiting ? std::string() : "the relay " + settings_.url.shown();
  }
  std::size_t max_message_bytes() const override { return settings_.max_message_bytes; }
  std::string match_code() const override { return code_; }

  bool send(std::span<const std::uint8_t> message, Delivery delivery) override {
    // The limit applies to the message alone; the frame sent is one byte longer for the flag in
    // front.
    if (watching_ || message.size() > settings_.max_message_bytes) return false;
    if (state_ != State::Open) return false;
    const bool unreliable = delivery == Delivery::Unreliable;
    frame_.assign(1, unreliable ? relay::kUnreliable : 0);
    frame_.insert(frame_.end(), message.begin(), message.end());
    return zepra_online_send(frame_.data(), static_cast<int>(frame_.size()), unreliable ? 1 : 0) !=
           0;
  }

  std::optional<std::vector<std::uint8_t>> receive() override {
    // Messages queued before the link closed can still be read afterwards, one per call, since
    // closing leaves the inbox as it is.
    take_in();
    if (inbox_.empty()) return std::nullopt;
    std::vector<std::uint8_t> message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
  }

  bool wait(std::chrono::nanoseconds longest) override {
    // What has already arrived is taken in first, so the sleep is skipped when there is news.
    // After the sleep a second look decides the answer.
    if (take_in()) return true;
    longest =
        std::clamp<std::chrono::nanoseconds>(longest, std::chrono::nanoseconds(0), kLongestRest);
    zepra_online_sleep_ms(std::chrono::duration<double, std::milli>(longest).count());
    return take_in();
  }

  // Every wait ends in the page's sleep, which any news wakes.
  void wake() override {}
  int wait_fd() const override { return -1; }

  void close(std::chrono::milliseconds linger) override {
    if (state_ == State::Closed) return;
    // The browser writes what was sent before the close frame, by itself.
    zepra_online_close();
    const Clock::time_point until = Clock::now() + linger;
    // A sleep may end early on other news, so both the state and the deadline are looked at again
    // each time round.
    while (zepra_online_state() != kClosed && Clock::now() < until) {
      zepra_online_sleep_ms(
          std::chrono::duration<double, std::milli>(until - Clock::now()).count());
    }
    zepra_online_drop();
    end("this side left");
  }

 private:
  // Takes in what the socket brought; true when anything changed.
  bool take_in() {
    // Once closed, nothing more is read from the page; unread messages alone still count as news.
    if (state_ == State::Closed) return !inbox_.empty();
    bool news = false;
    int length = 0;
    // The state is tested before each message because handling the one before may have closed the
    // link; the rest then stay untaken.
    for (int kind; state_ != State::Closed && (kind = zepra_online_next_kind(&length)) >= 0;) {
      news = true;
      // One byte more than the message, for the NUL a text brings; it is cut off again below.
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length) + 1);
      zepra_online_take(reinterpret_cast<char*>(bytes.data()), length);
      bytes.resize(static_cast<std::size_t>(length));
      if (kind == 1) {
        heard(std::string(bytes.begin(), bytes.end()));
      } else {
        take(std::move(bytes));
      }
    }
    // Looked at only after the inbox is drained, so messages that came before the close are still
    // handled and a reason found in them stands.
    if (state_ != State::Closed && zepra_online_state() == kClosed) {
      news = true;
      lost();
    }
    // Any code or opening from the relay lifts this deadline, so a host holding a code can wait
    // for its peer without limit.
    if (state_ == State::Waiting && Clock::now() >= give_up_at_ && !answered_) {
      news = true;
      zepra_online_drop();
      end("cannot reach the relay at " + settings_.url.shown());
    }
    return news;
  }

  // The relay's own words.
  void heard(const std::string& text) {
    const online::RelayWord word =
        online::read_relay_word(text, settings_.request.kind, !code_.empty());
    switch (word.kind) {
      case online::RelayWord::Kind::Code:
        // A code alone leaves the link Waiting; only the Open word lets messages through.
        code_ = word.code;
        answered_ = true;
        break;
      case online::RelayWord::Kind::Open:
        answered_ = true;
        state_ = State::Open;
        break;
      case online::RelayWord::Kind::Unknown:
        zepra_online_drop();
        end(word.reason);
        break;
    }
  }

  // A player's message, with the relay's flag byte in front.
  void take(std::vector<std::uint8_t> bytes) {
    if (state_ != State::Open || bytes.empty()) {
      zepra_online_drop();
      end("the relay sent a message out of turn");
      return;
    }
    // The flag byte is not counted: with a limit of 1000, a frame of 1001 bytes passes and one of
    // 1002 ends the link. The empty case is gone by now, so the subtraction cannot wrap.
    if (bytes.size() - 1 > settings_.max_message_bytes) {
      zepra_online_drop();
      end("the peer sent a message larger than " + std::to_string(settings_.max_message_bytes) +
          " bytes");
      return;
    }
    // A player gets the bare message, while a watcher's keeps its first byte.
    if (!watching_) bytes.erase(bytes.begin());
    inbox_.push_back(std::move(bytes));
  }

  void lost() {
    // Only a clean close has its code and words read; otherwise having once opened tells a lost
    // relay from one never reached.
    if (zepra_online_closed_clean() != 0) {
      const int size = zepra_online_closed_reason_bytes();
      std::string said(static_cast<std::size_t>(size), '\0');
      zepra_online_closed_reason(said.data(), size);
      said.resize(said.find('\0'));
      end(online::relay_close_reason(static_cast<std::uint16_t>(zepra_online_closed_code()), said,
                                     watching_));
    } else if (zepra_online_opened() == 0) {
      end("cannot reach the relay at " + settings_.url.shown());
    } else {
      end("lost the relay at " + settings_.url.shown());
    }
  }

  void end(std::string reason) {
    // The first reason stands; later calls change nothing.
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    reason_ = std::move(reason);
  }

  const online::RelayLinkSettings settings_;
  const bool watching_;
  const Clock::time_point give_up_at_;
  State state_ = State::Waiting;
  bool answered_ = false;
  std::string reason_;
  std::string code_;
  std::deque<std::vector<std::uint8_t>> inbox_;
  // Kept between sends so its storage is reused.
  std::vector<std::uint8_t> frame_;
};

}  // namespace

std::optional<OnlineAsk> online_ask_from_address(std::string& error) {
  const std::string relay_text = address_word(0);
  const std::string join_text = address_word(1);
  const std::string watch_text = address_word(2);
  return online_ask(relay_text, zepra_online_address_host() != 0, join_text, error, watch_text);
}

// The socket starts opening at once, but the link returned is still Waiting; a failure to connect
// shows later as Closed with a reason.
std::unique_ptr<online::RelayLink> make_web_socket_link(const online::RelayLinkSettings& settings) {
  return std::make_unique<WebSocketLink>(settings);
}

}  // namespace hosts::web
