// SIGINT, SIGTERM and SIGHUP (the terminal closed) end a windowed run at
// once and cleanly, the trace and the recording finished. The signals are
// blocked in every thread (so the mask must be set before SDL starts its
// own threads) and taken by one small watcher thread with sigwait, which
// runs no signal handler at all: it marks the request and pushes SDL_QUIT,
// which wakes the game thread from its wait for events. No global state.
#pragma once

#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace hosts::sdl {

class StopSignals {
 public:
  // Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every thread
  // it starts afterwards) and starts the watcher.
  StopSignals();
  // Stops the watcher and restores the signal mask that was in force.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Whether one of them has arrived.
  bool requested() const { return requested_.load(); }
  // From now on a signal is only marked, no longer pushed to SDL: called
  // before SDL shuts its event queue down.
  void stop_waking_sdl();

 private:
  void watch();

  sigset_t previous_mask_{};
  std::atomic<bool> requested_{false};
  std::atomic<bool> closing_{false};
  std::mutex waking_;  // held while the watcher pushes to SDL
  bool wake_sdl_ = true;
  std::thread watcher_;
};

}  // namespace hosts::sdl
