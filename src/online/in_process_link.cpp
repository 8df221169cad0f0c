// The in-process pair: two queues under one lock, and an eventfd per end
// that is readable while that end may have news.
#include "online/in_process_link.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>

namespace online {

namespace {

// What both ends share; it lives as long as either end.
struct Pair {
  std::mutex mutex;
  std::array<std::deque<std::vector<std::uint8_t>>, 2> inbox;
  // Why each end closed (empty: open).
  std::array<std::string, 2> closed_because;
  std::array<int, 2> news_fd{-1, -1};
  int lose_every_nth_unreliable = 0;
  int unreliable_sent = 0;

  Pair() {
    for (int& fd : news_fd) {
      fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (fd < 0) throw LinkError(std::string("cannot make an event: ") + std::strerror(errno));
    }
  }
  ~Pair() {
    for (int fd : news_fd) {
      if (fd >= 0) ::close(fd);
    }
  }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  // Under the lock, or from wake(): eventfd writes are atomic.
  void signal(int side) const {
    const std::uint64_t one = 1;
    // Only a full counter fails, and a full counter is readable anyway.
    [[maybe_unused]] const ssize_t written = ::write(news_fd[side], &one, sizeof one);
  }
  void clear(int side) const {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(news_fd[side], &count, sizeof count);
  }
};

class InProcessLink final : public Link {
 public:
  InProcessLink(std::shared_ptr<Pair> pair, int side, std::size_t max_message_bytes,
                std::string peer_address)
      : pair_(std::move(pair)),
        side_(side),
        max_message_bytes_(max_message_bytes),
        peer_address_(std::move(peer_address)) {}
  ~InProcessLink() override { close(std::chrono::milliseconds(0)); }

  State state() const override {
    const std::lock_guard lock(pair_->mutex);
    return closed_reason_locked().empty() ? State::Open : State::Closed;
  }
  std::string closed_reason() const override {
    const std::lock_guard lock(pair_->mutex);
    return closed_reason_locked();
  }
  std::string peer_address() const override { return peer_address_; }
  std::size_t max_message_bytes() const override { return max_message_bytes_; }

  bool send(std::span<const std::uint8_t> message, Delivery delivery) override {
    if (message.size() > max_message_bytes_) return false;
    const std::lock_guard lock(pair_->mutex);
    if (!closed_reason_locked().empty()) return false;
    if (delivery == Delivery::Unreliable && pair_->lose_every_nth_unreliable > 0 &&
        ++pair_->unreliable_sent % pair_->lose_every_nth_unreliable == 0) {
      return true;  // lost on the way, as the contract allows
    }
    pair_->inbox[other()].emplace_back(message.begin(), message.end());
    pair_->signal(other());
    return true;
  }

  std::optional<std::vector<std::uint8_t>> receive() override {
    const std::lock_guard lock(pair_->mutex);
    auto& inbox = pair_->inbox[side_];
    if (inbox.empty()) {
      // Everything is taken: the fd rests until the next news (a sender
      // signals under this lock, so none is missed) or a wake.
      pair_->clear(side_);
      if (woken_) pair_->signal(side_);
      return std::nullopt;
    }
    std::vector<std::uint8_t> message = std::move(inbox.front());
    inbox.pop_front();
    if (message.size() > max_message_bytes_) {
      close_locked("the peer sent a message larger than " + std::to_string(max_message_bytes_) +
                   " bytes");
      return std::nullopt;
    }
    return message;
  }

  bool wait(std::chrono::nanoseconds longest) override {
    longest =
        std::clamp<std::chrono::nanoseconds>(longest, std::chrono::nanoseconds(0), kLongestRest);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(longest);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>((longest - seconds).count())};
    pollfd watched{pair_->news_fd[side_], POLLIN, 0};
    const int ready = ::ppoll(&watched, 1, &timeout, nullptr);
    woken_ = false;
    return ready > 0;
  }

  void wake() override {
    woken_ = true;
    pair_->signal(side_);
  }

  int wait_fd() const override { return pair_->news_fd[side_]; }

  void close(std::chrono::milliseconds) override {
    const std::lock_guard lock(pair_->mutex);
    close_locked("this side left");
  }

 private:
  int other() const { return 1 - side_; }

  std::string closed_reason_locked() const {
    if (!pair_->closed_because[side_].empty()) return pair_->closed_because[side_];
    if (!pair_->closed_because[other()].empty()) return "the peer left";
    return {};
  }

  void close_locked(std::string reason) {
    if (!pair_->closed_because[side_].empty()) return;
    pair_->closed_because[side_] = std::move(reason);
    // What this side sent still reaches the peer; what came here is moot.
    pair_->inbox[side_].clear();
    pair_->signal(other());
  }

  std::shared_ptr<Pair> pair_;
  int side_;
  std::size_t max_message_bytes_;
  std::string peer_address_;
  std::atomic<bool> woken_{false};
};

}  // namespace

std::pair<std::unique_ptr<Link>, std::unique_ptr<Link>> make_in_process_links(
    const InProcessLinkOptions& options) {
  auto pair = std::make_shared<Pair>();
  pair->lose_every_nth_unreliable = options.lose_every_nth_unreliable;
  return {std::make_unique<InProcessLink>(pair, 0, options.first_max_message_bytes,
                                          options.second_address),
          std::make_unique<InProcessLink>(pair, 1, options.second_max_message_bytes,
                                          options.first_address)};
}

}  // namespace online
