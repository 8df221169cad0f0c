// A call observer for a run that may start again from the beginning (a
// replay seeking back): the game is deterministic, so a run started again
// makes the same calls as before, and only those past the furthest point
// any run reached are passed on. The trace of a replay watched with seeks
// is then the straight replay's, every call in it once.
#pragma once

#include <cstdint>

#include "hosts/common/script_recorder.hpp"
#include "keys/host_moment.hpp"
#include "keys/key_source.hpp"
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
  // The run starts again from the game's first call, or goes on from a
  // checkpoint taken after `calls_before` calls (at most calls_passed_on():
  // a call never heard would never be traced).
  void run_started_again(std::uint64_t calls_before = 0) { calls_this_run_ = calls_before; }
  std::uint64_t calls_passed_on() const { return calls_passed_on_; }
  // Whether an earlier run went further than this one has yet: what this
  // run does from here is not traced until it gets there.
  bool behind_furthest() const { return calls_this_run_ < calls_passed_on_; }

 private:
  services::CallObserver& inner_;
  std::uint64_t calls_this_run_ = 0;
  std::uint64_t calls_passed_on_ = 0;
};

// The same for a recorder: the calls and keys it hears, in order, are
// passed on only past the furthest any run reached. A replay recorded for
// a take-over (T) holds the recorder until then: the run starts again from
// the beginning with the recorder afresh, so the recording holds the
// replayed part once, up to the very moment taken over, then the new play.
class RecordsOnce : public keys::KeyListener {
 public:
  // `inner` must outlive this.
  explicit RecordsOnce(ScriptRecorder& inner) : inner_(inner) {}

  void host_called(const keys::HostMoment& now) {
    if (first_time()) inner_.host_called(now);
  }
  void key_typed(const services::Keystroke& keystroke) override {
    if (first_time()) inner_.key_typed(keystroke);
  }
  void break_pressed() override {
    if (first_time()) inner_.break_pressed();
  }
  void run_started_again() { events_this_run_ = 0; }
  bool held() const { return held_; }
  // Nothing reaches the recorder until record_from_next_start().
  void hold() { held_ = true; }
  // The next run, from its first call, is the recording.
  void record_from_next_start() {
    held_ = false;
    events_passed_on_ = 0;
  }

 private:
  bool first_time() {
    if (held_) return false;
    const bool first = events_this_run_ == events_passed_on_;
    if (first) ++events_passed_on_;
    ++events_this_run_;
    return first;
  }

  ScriptRecorder& inner_;
  std::uint64_t events_this_run_ = 0;
  std::uint64_t events_passed_on_ = 0;
  bool held_ = false;
};

}  // namespace hosts::common
