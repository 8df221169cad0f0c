// The waker's thread: wait for an arrival, push one event for it.
#include "hosts/sdl/gate_waker.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace hosts::sdl {

GateWaker::GateWaker(int news_fd) : news_fd_(news_fd) {
  stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  epoll_event watched{};
  // Edge-triggered: an arrival wakes the thread once, however long the
  // window takes to serve it.
  watched.events = EPOLLIN | EPOLLET;
  watched.data.fd = news_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, news_fd_, &watched);
  watched.events = EPOLLIN;
  watched.data.fd = stop_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, stop_fd_, &watched);
  event_type_ = SDL_RegisterEvents(1);
  thread_ = std::thread([this] { watch(); });
}

GateWaker::~GateWaker() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stop_fd_, &one, sizeof one);
  thread_.join();
  ::close(epoll_fd_);
  ::close(stop_fd_);
}

void GateWaker::watch() {
  for (;;) {
    epoll_event ready[2];
    const int count = epoll_wait(epoll_fd_, ready, 2, -1);
    bool news = false;
    for (int i = 0; i < count; ++i) {
      if (ready[i].data.fd == stop_fd_) return;
      news = true;
    }
    if (!news || pushed_.exchange(true)) continue;
    SDL_Event event{};
    event.type = event_type_;
    SDL_PushEvent(&event);
  }
}

}  // namespace hosts::sdl
