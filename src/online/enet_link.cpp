// The ENet link: an ENet host of one peer, an epoll set of its UDP socket
// and a wake-up eventfd (the one fd a host waits on), and the messages
// taken in but not yet received.
#include "online/enet_link.hpp"

#include <enet/enet.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace online {

namespace {

constexpr int kChannels = 2;
// Channel numbers start at 0 and must stay below kChannels, which both sides pass when they create
// their host.
constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kUnreliableChannel = 1;

void start_enet() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A throw leaves the once_flag unset, so the next link tries again. The clean-up at exit is
    // registered only after a successful start.
    if (enet_initialize() != 0) throw LinkError("the network library would not start");
    std::atexit(enet_deinitialize);
  });
}

std::string address_text(const ENetAddress& address) {
  char text[64] = {};
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return "?";
  return text;
}

// Starts Waiting, becomes Open on ENet's connect event and ends Closed; a hosting link may fall
// back from Open to Waiting. ENet has no thread of its own here: connections, resends and
// time-outs advance when receive() finds the inbox empty or close() lingers, so the owner must
// keep calling receive() even when it expects no message.
class EnetLink final : public Link {
 public:
  explicit EnetLink(const EnetLinkSettings& settings)
      : settings_(settings), place_(settings.address + ":" + std::to_string(settings.port)) {
    start_enet();
    ENetAddress address{};
    address.port = settings_.port;
    if (settings_.hosting) {
      address.host = ENET_HOST_ANY;
      if (!settings_.address.empty() &&
          enet_address_set_host(&address, settings_.address.c_str()) != 0) {
        throw LinkError("cannot listen on " + settings_.address + ": no such address");
      }
      // One peer slot; the two zeros leave the bandwidth unlimited.
      host_ = enet_host_create(&address, 1, kChannels, 0, 0);
      if (host_ == nullptr) {
        throw LinkError("cannot listen on port " + std::to_string(settings_.port) +
                        " (is it in use?)");
      }
    } else {
      if (enet_address_set_host(&address, settings_.address.c_str()) != 0) {
        throw LinkError("cannot find the host " + settings_.address);
      }
      host_ = enet_host_create(nullptr, 1, kChannels, 0, 0);
      if (host_ == nullptr) throw LinkError("cannot open a network socket");
    }
    // From here on the destructor must run to free the host.
    try {
      open_wait_set();
    } catch (...) {
      // A constructor that throws gets no destructor call, so the host and any descriptor already
      // open are freed by hand.
      release();
      throw;
    }
    // The peer cannot make this side hold more than a few messages' worth.
    host_->maximumPacketSize = std::max(kLargestTransportMessage, settings_.max_message_bytes);
    // With a packet size of 64 KiB this makes 4 * 65536 = 262144 bytes.
    host_->maximumWaitingData = 4 * host_->maximumPacketSize;
    if (!settings_.hosting) {
      // This only begins the attempt. Its outcome reaches handle() later, as a connect or a
      // disconnect event.
      peer_ = enet_host_connect(host_, &address, kChannels, 0);
      if (peer_ == nullptr) {
        release();
        throw LinkError("cannot start a connection");
      }
      set_timeout(peer_);
      peer_address_ = address_text(address);
    }
  }

  ~EnetLink() override {
    if (peer_ != nullptr && state_ == State::Open) enet_peer_disconnect_now(peer_, 0);
    release();
  }

  State state() const override { return state_; }
  std::string closed_reason() const override { return closed_reason_; }
  std::string peer_address() const override {
    // While waiting, peer_address_ may already name the host being tried, or still name a peer
    // that has left.
    return state_ == State::Waiting ? std::string() : peer_address_;
  }
  std::size_t max_message_bytes() const override { return settings_.max_message_bytes; }

  // True means that ENet took the message, not that it arrived.
  bool send(std::span<const std::uint8_t> message, Delivery delivery) override {
    if (state_ != State::Open || peer_ == nullptr) return false;
    if (message.size() > settings_.max_message_bytes) return false;
    const bool reliable = delivery == Delivery::Reliable;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return false;
    if (enet_peer_send(peer_, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
      // ENet owns the packet only once enet_peer_send succeeds; after a failure it is still ours
      // to free.
      enet_packet_destroy(packet);
      return false;
    }
    // Without the flush the message would sit until the next enet_host_service, which receive()
    // skips while the inbox has messages.
    enet_host_flush(host_);
    return true;
  }

  std::optional<std::vector<std::uint8_t>> receive() override {
    // The network is read only when the inbox is empty. Messages taken in before the link closed
    // can still be received afterwards.
    if (inbox_.empty()) take_in();
    if (inbox_.empty()) return std::nullopt;
    std::vector<std::uint8_t> message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
  }

  // True means that receive() is worth a call, not that a message is there: ENet's own traffic and
  // wake() end the wait too.
  bool wait(std::chrono::nanoseconds longest) override {
    if (!inbox_.empty()) return true;
    // The lower bound matters: epoll_wait takes a negative time as forever.
    longest =
        std::clamp<std::chrono::nanoseconds>(longest, std::chrono::nanoseconds(0), kLongestRest);
    // Whole milliseconds, rounded up, so a short wait never turns into a spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(longest);
    epoll_event ready[2];
    // Only the count is used, since take_in() looks at both descriptors anyway. An interrupted
    // wait gives -1 and so returns false.
    const int got = epoll_wait(epoll_fd_, ready, 2, static_cast<int>(ms.count()));
    woken_ = false;
    return got > 0;
  }

  void wake() override {
    // The flag is set before the write, so a take_in() that reads this count away also sees the
    // flag and signals again.
    woken_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
  }

  int wait_fd() const override { return epoll_fd_; }

  void close(std::chrono::milliseconds linger) override {
    if (state_ == State::Closed) return;
    if (peer_ != nullptr && state_ == State::Open) {
      // Later: what was sent still goes out before the goodbye.
      enet_peer_disconnect_later(peer_, 0);
      const auto until = std::chrono::steady_clock::now() + linger;
      ENetEvent event;
      bool acknowledged = false;
      // Each turn waits at most 10 ms, so the linger can overrun slightly. A linger of zero skips
      // the loop and goes straight to the last goodbye.
      while (!acknowledged && std::chrono::steady_clock::now() < until &&
             enet_host_service(host_, &event, 10) >= 0) {
        // Messages that arrive during the goodbye are dropped, but their packets still have to be
        // freed.
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        acknowledged = event.type == ENET_EVENT_TYPE_DISCONNECT;
      }
      // No answer in time: one last goodbye that needs none.
      if (!acknowledged) enet_peer_disconnect_now(peer_, 0);
    }
    peer_ = nullptr;
    closed("this side left");
  }

 private:
  void open_wait_set() {
    // Non-blocking because take_in() reads this descriptor even when nobody has called wake(); a
    // blocking read would hang there.
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    if (wake_fd_ < 0 || epoll_fd_ < 0) {
      throw LinkError(std::string("cannot make a wait set: ") + std::strerror(errno));
    }
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.fd = wake_fd_;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &watch) != 0) {
      throw LinkError(std::string("cannot make a wait set: ") + std::strerror(errno));
    }
    // The host must exist by now, as its socket joins the set.
    watch.data.fd = host_->socket;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, host_->socket, &watch) != 0) {
      throw LinkError(std::string("cannot make a wait set: ") + std::strerror(errno));
    }
  }

  void release() {
    if (host_ != nullptr) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    if (epoll_fd_ >= 0) ::close(epoll_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    // Resetting the descriptors, like the pointers above, lets release() run again without closing
    // anything twice.
    epoll_fd_ = wake_fd_ = -1;
  }

  void set_timeout(ENetPeer* peer) const {
    const auto timeout = static_cast<enet_uint32>(settings_.give_up_after.count());
    // The 0 keeps ENet's default limit on resends. With minimum and maximum equal, that limit
    // cannot end the connection sooner than give_up_after.
    enet_peer_timeout(peer, 0, timeout, timeout);
  }

  void closed(std::string reason) {
    // The first reason stays: a close() after the peer left does not replace "the peer left".
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    closed_reason_ = std::move(reason);
  }

  // Everything ENet has for us now, without waiting; keeps ENet's own
  // resends and keep-alives going.
  void take_in() {
    if (host_ == nullptr) return;
    ENetEvent event;
    // A failed receive (a refused or filtered packet) is a loss like any
    // other: the peer's silence, if it lasts, is the session's business.
    while (enet_host_service(host_, &event, 0) > 0) handle(event);
    // The socket is drained; the wake-up fd rests until the next wake.
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &count, sizeof count);
    // The read above may have taken the count of a wake that no wait has answered yet, so it is
    // put back for the next wait().
    if (woken_) wake();
  }

  void handle(const ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (settings_.hosting) {
          if (peer_ != nullptr && peer_ != event.peer) {
            enet_peer_disconnect_now(event.peer, 0);
            break;
          }
          peer_ = event.peer;
          set_timeout(peer_);
          peer_address_ = address_text(event.peer->address);
          // Each new peer starts unheard, whatever the one before it sent.
          heard_from_peer_ = false;
        }
        if (state_ == State::Waiting) state_ = State::Open;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        // Messages from another peer, or after closing, are ignored, yet the packet is freed below
        // in every case.
        if (event.peer == peer_ && state_ == State::Open) {
          heard_from_peer_ = true;
          if (event.packet->dataLength > settings_.max_message_bytes) {
            enet_peer_disconnect_now(peer_, 0);
            // With peer_ cleared, later events from that peer no longer match, and the destructor
            // sends no second goodbye.
            peer_ = nullptr;
            closed("the peer sent a message larger than " +
                   std::to_string(settings_.max_message_bytes) + " bytes");
          } else {
            inbox_.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
          }
        }
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer != peer_) break;
        peer_ = nullptr;
        // Still waiting means the connection was never made, as when a joiner's attempt times out.
        if (state_ == State::Waiting) {
          closed("cannot reach " + place_);
        } else if (settings_.hosting && !heard_from_peer_) {
          state_ = State::Waiting;  // it went before a word: wait for another
        } else {
          closed("the peer left");
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  EnetLinkSettings settings_;
  std::string place_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  // Atomic so that wake() can come from another thread; it touches just this flag and wake_fd_.
  // The other members have no lock.
  std::atomic<bool> woken_{false};
  State state_ = State::Waiting;
  std::string closed_reason_;
  std::string peer_address_;
  bool heard_from_peer_ = false;
  std::deque<std::vector<std::uint8_t>> inbox_;
};

}  // namespace

std::unique_ptr<Link> make_enet_link(const EnetLinkSettings& settings) {
  return std::make_unique<EnetLink>(settings);
}

}  // namespace online
