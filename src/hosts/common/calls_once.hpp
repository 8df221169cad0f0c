// A call observer for a run that may start again from the beginning (a
// replay seeking back): the game is deterministic, so a run started again
// makes the same calls as before, and only those past the furthest point
// any run reached are passed on. The trace of a replay watched with seeks
// is then the straight replay's, every call in it once.
#pragma once

#include <cstdint>

#include "services/call_trace.hpp"

namespace hosts::common {

class CallsOnce : public services::CallObserver {
 public:
  // `inner` must outlive this.
  explicit CallsOnce(services::CallObserver& inner) : inner_(inner) {}

  void record(const services::TraceRecord& call) override {
    if (calls_this_run_ == calls_passed_on_) {
      inner_.record(call);
      ++calls_passed_on_;
    }
    ++calls_this_run_;
  }
  // The run starts again from the game's first call.
  void run_started_again() { calls_this_run_ = 0; }

 private:
  services::CallObserver& inner_;
  std::uint64_t calls_this_run_ = 0;
  std::uint64_t calls_passed_on_ = 0;
};

}  // namespace hosts::common
