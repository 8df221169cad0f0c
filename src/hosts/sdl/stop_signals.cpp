// The watcher thread that turns SIGINT, SIGTERM and SIGHUP into SDL_QUIT.
#include "hosts/sdl/stop_signals.hpp"

#include <SDL_events.h>
#include <pthread.h>

namespace hosts::sdl {

namespace {

// SIGUSR1 only wakes the watcher when the run is over; one from outside is ignored.
sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = watched_signals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
  watcher_ = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
  closing_.store(true);
  pthread_kill(watcher_.native_handle(), SIGUSR1);
  watcher_.join();
  // A SIGUSR1 sent from outside may still be pending; take it so it is not
  // delivered (and fatal) once the mask is restored.
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGUSR1) == 1) {
    timespec no_wait{0, 0};
    sigset_t only_usr1;
    sigemptyset(&only_usr1);
    sigaddset(&only_usr1, SIGUSR1);
    sigtimedwait(&only_usr1, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void StopSignals::stop_waking_sdl() {
  const std::lock_guard<std::mutex> lock(waking_);
  wake_sdl_ = false;
}

void StopSignals::watch() {
  const sigset_t set = watched_signals();
  for (;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) != 0) continue;
    if (signal_number == SIGUSR1) {
      if (closing_.load()) return;
      continue;
    }
    requested_.store(true);
    const std::lock_guard<std::mutex> lock(waking_);
    if (wake_sdl_) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  }
}

}  // namespace hosts::sdl
