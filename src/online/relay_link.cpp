// The relay link: a Beast WebSocket client on the link's own io thread.
// What the caller's thread sees (state, reason, inbox) is under one lock;
// news raises an eventfd that the caller's wait() and wait_fd() watch.
#include "online/relay_link.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "online/relay_client_words.hpp"

namespace online {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

class BeastRelayLink final : public RelayLink {
 public:
  explicit BeastRelayLink(const RelayLinkSettings& settings)
      : settings_(settings),
        watching_(settings.request.kind == relay::Request::Kind::Watch),
        resolver_(io_),
        ws_(io_),
        give_up_(io_) {
    // Non-blocking, so that reading an empty counter returns at once; receive() does that read
    // while holding the lock.
    news_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (news_fd_ < 0) throw LinkError("cannot make an event descriptor");
    // A joiner or spectator brings the code along. A host starts with none, and code_ being empty
    // is what lets heard() accept one from the relay.
    if (settings.request.kind != relay::Request::Kind::Host) {
      code_ = relay::shown(settings.request.code);
    }
    // Work has to be queued before the thread starts: io_.run() returns as soon as there is
    // nothing to do.
    start();
    thread_ = std::thread([this] { io_.run(); });
  }

  ~BeastRelayLink() override {
    net::post(io_, [this] { shut(); });
    io_.stop();
    // The io thread writes to the descriptor through raise(), so it has to end before the
    // descriptor is closed.
    thread_.join();
    ::close(news_fd_);
  }

  State state() const override {
    const std::lock_guard lock(mutex_);
    return state_;
  }
  std::string closed_reason() const override {
    const std::lock_guard lock(mutex_);
    return reason_;
  }
  std::string peer_address() const override {
    const std::lock_guard lock(mutex_);
    return state_ == State::Waiting ? std::string() : "the relay " + settings_.url.shown();
  }
  std::size_t max_message_bytes() const override { return settings_.max_message_bytes; }
  std::string match_code() const override {
    const std::lock_guard lock(mutex_);
    return code_;
  }

  bool send(std::span<const std::uint8_t> message, Delivery delivery) override {
    if (watching_ || message.size() > settings_.max_message_bytes) return false;
    // state() takes the lock itself, so the lock must not be held here. True from send() means
    // handed to the io thread, not delivered.
    if (state() != State::Open) return false;
    const bool unreliable = delivery == Delivery::Unreliable;
    std::vector<std::uint8_t> frame;
    frame.reserve(message.size() + 1);
    // One byte goes in front of the message to say how it may be treated; take() strips it again
    // on the other player's side.
    frame.push_back(unreliable ? relay::kUnreliable : 0);
    frame.insert(frame.end(), message.begin(), message.end());
    // outbox_ belongs to the io thread and has no lock, so the frame is moved over there. Posted
    // frames are queued in the order they were sent.
    net::post(io_, [this, frame = std::move(frame), unreliable]() mutable {
      queue(std::move(frame), unreliable);
    });
    return true;
  }

  // Call it until it gives nothing: taking a message leaves the counter raised, and a caller
  // polling wait_fd() would keep waking.
  std::optional<std::vector<std::uint8_t>> receive() override {
    const std::lock_guard lock(mutex_);
    if (inbox_.empty()) {
      // All taken: the fd rests until the next news (raised under this
      // lock, so none is missed).
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(news_fd_, &count, sizeof count);
      return std::nullopt;
    }
    std::vector<std::uint8_t> message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
  }

  bool wait(std::chrono::nanoseconds longest) override {
    {
      const std::lock_guard lock(mutex_);
      // An earlier wait() may have cleared the counter with messages still in the inbox, so the
      // descriptor alone could miss them.
      if (!inbox_.empty()) return true;
    }
    // A negative wait becomes 0, a mere look.
    longest =
        std::clamp<std::chrono::nanoseconds>(longest, std::chrono::nanoseconds(0), kLongestRest);
    // ppoll wants whole seconds and the nanoseconds left over: 1.5 s becomes 1 and 500,000,000.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(longest);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>((longest - seconds).count())};
    pollfd watched{news_fd_, POLLIN, 0};
    // A signal makes this return -1, which ends the wait as if the time had run out.
    const int ready = ::ppoll(&watched, 1, &timeout, nullptr);
    if (ready > 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(news_fd_, &count, sizeof count);
    }
    // True may also mean a change of state or a wake(), with no message to take.
    return ready > 0;
  }

  void wake() override { raise(); }

  int wait_fd() const override { return news_fd_; }

  // Waits at most `linger` for the io thread to send what is queued and close. After that the link
  // counts as Closed for the caller even if the goodbye is still under way. An earlier reason for
  // closing is kept.
  void close(std::chrono::milliseconds linger) override {
    std::unique_lock lock(mutex_);
    if (state_ == State::Closed) return;
    lock.unlock();
    net::post(io_, [this] { leave(); });
    lock.lock();
    // The wait gives up the lock, which shut() needs to finish. The condition also covers a
    // goodbye done before the wait began.
    closed_cv_.wait_for(lock, linger, [this] { return goodbye_done_; });
    if (state_ != State::Closed) {
      state_ = State::Closed;
      reason_ = "this side left";
    }
  }

 private:
  // ---- On the io thread ----

  void start() {
    // One limit for the whole way in: lookup, connection, handshake and the relay's first answer.
    // heard() cancels it on a code or on pairing, so a host that has its code may wait for a
    // joiner without this limit.
    give_up_.expires_after(settings_.give_up_after);
    give_up_.async_wait([this](beast::error_code error) {
      if (error) return;  // answered (or shut) in time
      end("cannot reach the relay at " + settings_.url.shown());
    });
    resolver_.async_resolve(
        settings_.url.host, std::to_string(settings_.url.port),
        [this](beast::error_code error, const tcp::resolver::results_type& found) {
          if (error) {
            end("cannot find the relay " + settings_.url.host);
            return;
          }
          net::async_connect(ws_.next_layer(), found,
                             [this](beast::error_code failed, const tcp::endpoint&) {
                               if (failed) {
                                 end("cannot reach the relay at " + settings_.url.shown());
                                 return;
                               }
                               shake_hands();
                             });
        });
  }

  void shake_hands() {
    beast::error_code ignored;
    // Small messages go out at once instead of being held back to be joined with later ones.
    ws_.next_layer().set_option(tcp::no_delay(true), ignored);
    websocket::stream_base::timeout timeout;
    timeout.handshake_timeout = std::chrono::seconds(10);
    // The relay pings the silent; a relay that stops answering is gone.
    timeout.idle_timeout = std::chrono::seconds(30);
    // Pings keep a quiet link with a living relay from reaching the idle timeout.
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    // One more than the largest message, for the flag byte in front.
    ws_.read_message_max(settings_.max_message_bytes + 1);
    ws_.auto_fragment(false);
    ws_.async_handshake(settings_.url.host + ":" + std::to_string(settings_.url.port),
                        settings_.url.path, [this](beast::error_code error) {
                          if (error) {
                            end("the relay at " + settings_.url.shown() +
                                " would not speak WebSocket (" + error.message() + ")");
                            return;
                          }
                          // Set before the request is queued, because pump() writes nothing until
                          // the handshake is done.
                          handshaken_ = true;
                          queue_text(relay::request_text(settings_.request));
                          read();
                        });
  }

  void read() {
    ws_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
      if (error) {
        lost(error);
        return;
      }
      const auto data = buffer_.cdata();
      const auto* bytes = static_cast<const std::uint8_t*>(data.data());
      if (ws_.got_text()) {
        heard(std::string(reinterpret_cast<const char*>(bytes), data.size()));
      } else {
        take(bytes, data.size());
      }
      // async_read appends to the buffer, so without this the next message would begin with the
      // bytes of this one.
      buffer_.consume(buffer_.size());
      if (!ended_) read();
    });
  }

  // The relay's own words.
  void heard(const std::string& text) {
    // Held for the whole call, so the Unknown case must use end_locked(): end() would lock the
    // same mutex again and hang.
    const std::lock_guard lock(mutex_);
    const RelayWord word = read_relay_word(text, settings_.request.kind, !code_.empty());
    switch (word.kind) {
      case RelayWord::Kind::Code:
        // The state stays Waiting, since a code is not yet a partner; the caller is woken so that
        // it can show the code.
        code_ = word.code;
        give_up_.cancel();
        break;
      case RelayWord::Kind::Open:
        give_up_.cancel();
        state_ = State::Open;
        break;
      case RelayWord::Kind::Unknown:
        end_locked(word.reason);
        return;
    }
    raise();
  }

  // A player's message, with the relay's flag byte in front.
  void take(const std::uint8_t* bytes, std::size_t size) {
    const std::lock_guard lock(mutex_);
    // A message before the pairing, or one without even the flag byte, ends the link.
    if (state_ != State::Open || size == 0) {
      end_locked("the relay sent a message out of turn");
      return;
    }
    if (size - 1 > settings_.max_message_bytes) {
      end_locked("the peer sent a message larger than " +
                 std::to_string(settings_.max_message_bytes) + " bytes");
      return;
    }
    // A spectator gets the frame whole, first byte included. A player gets the message alone: of a
    // 3-byte frame, the last 2 bytes.
    if (watching_) {
      inbox_.emplace_back(bytes, bytes + size);
    } else {
      inbox_.emplace_back(bytes + 1, bytes + size);
    }
    raise();
  }

  void lost(const beast::error_code& error) {
    // A failed read and a failed write both come here; whatever comes after the end is ignored, so
    // the first reason stands.
    if (ended_) return;
    const websocket::close_reason& close = ws_.reason();
    const std::string said(close.reason.c_str());
    // This error means the relay sent a close frame, so its code and words explain the end better
    // than the error's own text.
    if (error == websocket::error::closed) {
      end(relay_close_reason(close.code, said, watching_));
      return;
    }
    if (!handshaken_) {
      end("cannot reach the relay at " + settings_.url.shown());
      return;
    }
    end("lost the relay at " + settings_.url.shown() + " (" + error.message() + ")");
  }

  void queue_text(std::string text) {
    // Not marked unreliable, so a later frame cannot take its place in the queue.
    outbox_.push_back({std::vector<std::uint8_t>(text.begin(), text.end()), false, true});
    pump();
  }

  void queue(std::vector<std::uint8_t> frame, bool unreliable) {
    if (ended_) return;
    // A newer unreliable frame takes the place of one still waiting, so at most one waits however
    // slow the link is. With a frame being written, a reliable one and an old update queued, a new
    // update overwrites the third entry. No pump() is needed then, as the write under way goes on
    // to the rest.
    if (unreliable) {
      // Never the first entry while it is being written.
      for (std::size_t i = outbox_.size(); i-- > (writing_ ? 1 : 0);) {
        if (outbox_[i].unreliable) {
          outbox_[i].bytes = std::move(frame);
          return;
        }
      }
    }
    outbox_.push_back({std::move(frame), unreliable, false});
    pump();
  }

  void pump() {
    // The WebSocket allows one write at a time, so the next begins from the handler of the last.
    if (writing_ || outbox_.empty() || !handshaken_ || ended_) return;
    writing_ = true;
    ws_.text(outbox_.front().text);
    // The entry stays at the front until the handler runs, because the write reads its bytes in
    // place. Adding to the end of a deque does not move it.
    ws_.async_write(net::buffer(outbox_.front().bytes),
                    [this](beast::error_code error, std::size_t) {
                      writing_ = false;
                      outbox_.pop_front();
                      if (error) {
                        lost(error);
                        return;
                      }
                      // The last queued frame is out, so the goodbye that leave() put off can
                      // follow.
                      if (outbox_.empty() && leaving_) {
                        say_goodbye();
                        return;
                      }
                      pump();
                    });
  }

  // This side leaves: what was queued goes first, then the close.
  void leave() {
    leaving_ = true;
    // Without a handshake there is no WebSocket to say goodbye on, so the socket is just closed.
    if (ended_ || !handshaken_) {
      shut();
      return;
    }
    if (!writing_ && outbox_.empty()) say_goodbye();
  }

  void say_goodbye() {
    // Set before the close begins: queue() then takes no more frames, and the read that the close
    // ends is not reported as a lost relay.
    ended_ = true;
    ws_.async_close(websocket::close_code::normal, [this](beast::error_code) {
      shut();
      const std::lock_guard lock(mutex_);
      goodbye_done_ = true;
      closed_cv_.notify_all();
    });
  }

  void shut() {
    ended_ = true;
    beast::error_code ignored;
    give_up_.cancel();
    resolver_.cancel();
    ws_.next_layer().close(ignored);
    const std::lock_guard lock(mutex_);
    // A reason set earlier stays; this one is for a link that was still waiting or open.
    if (state_ != State::Closed) {
      state_ = State::Closed;
      reason_ = "this side left";
    }
    goodbye_done_ = true;
    closed_cv_.notify_all();
    raise();
  }

  void end(std::string reason) {
    const std::lock_guard lock(mutex_);
    end_locked(std::move(reason));
  }

  // For a caller that holds mutex_, on the io thread. Later calls, such as those from handlers
  // cancelled by the close here, leave the first reason alone.
  void end_locked(std::string reason) {
    if (state_ != State::Closed) {
      state_ = State::Closed;
      reason_ = std::move(reason);
    }
    ended_ = true;
    give_up_.cancel();
    beast::error_code ignored;
    ws_.next_layer().close(ignored);
    // Nothing is left to wait for, so a close() in progress returns now instead of waiting out its
    // linger.
    goodbye_done_ = true;
    closed_cv_.notify_all();
    raise();
  }

  void raise() {
    // Each write adds 1 to the counter, and one read clears the sum, so several pieces of news may
    // give a single wake-up. A write refused because the counter is full loses nothing, as the
    // descriptor is readable already.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = ::write(news_fd_, &one, sizeof one);
  }

  struct Outgoing {
    std::vector<std::uint8_t> bytes;
    bool unreliable = false;
    bool text = false;
  };

  const RelayLinkSettings settings_;
  const bool watching_;
  int news_fd_ = -1;

  // The io thread's own.
  net::io_context io_;
  tcp::resolver resolver_;
  websocket::stream<tcp::socket> ws_;
  net::steady_timer give_up_;
  beast::flat_buffer buffer_;
  std::deque<Outgoing> outbox_;
  bool writing_ = false;
  bool handshaken_ = false;
  bool leaving_ = false;
  // Once true it stays true: no further read, write or queued frame starts.
  bool ended_ = false;

  // Shared, under the lock.
  mutable std::mutex mutex_;
  std::condition_variable closed_cv_;
  State state_ = State::Waiting;
  std::string reason_;
  std::string code_;
  std::deque<std::vector<std::uint8_t>> inbox_;
  bool goodbye_done_ = false;

  std::thread thread_;
};

}  // namespace

// Returns without waiting for the relay; a failure to reach it shows later as a Closed state with
// its reason. Only a missing event descriptor is thrown from here as a LinkError.
std::unique_ptr<RelayLink> make_relay_link(const RelayLinkSettings& settings) {
  return std::make_unique<BeastRelayLink>(settings);
}

}  // namespace online
