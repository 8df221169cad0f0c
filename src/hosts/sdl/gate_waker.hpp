// Wakes the window's event wait when the gate (the online link) has news:
// a thread rests in epoll on the gate's news fd, edge-triggered, and pushes
// an SDL event whenever something new arrives there. So an online window
// sleeps in SDL_WaitEventTimeout like a local one, waking for its own
// events, the peer's messages and the gate's timers only, rather than
// looking round every few milliseconds; and the thread wakes once for each
// arrival, never again for news the window has not yet taken.
#pragma once

#include <SDL.h>

#include <atomic>
#include <thread>

namespace hosts::sdl {

class GateWaker {
 public:
  // Watches `news_fd` (not owned; it must outlive this).
  explicit GateWaker(int news_fd);
  ~GateWaker();
  GateWaker(const GateWaker&) = delete;
  GateWaker& operator=(const GateWaker&) = delete;

  int watched_fd() const { return news_fd_; }
  // Whether `event` is this waker's (the window has nothing to do with it).
  bool is_its(const SDL_Event& event) const { return event.type == event_type_; }
  // The window is about to serve the gate: news from now on wakes it again
  // (one waiting event at most stands for any number of arrivals).
  void taken() { pushed_ = false; }

 private:
  void watch();

  int news_fd_;
  int epoll_fd_ = -1;
  int stop_fd_ = -1;
  Uint32 event_type_ = 0;
  std::atomic<bool> pushed_{false};
  std::thread thread_;
};

}  // namespace hosts::sdl
