// An online run's first call, held at the gate before the gate ever opened:
// the peer has not begun (nobody has joined yet, the host has not answered,
// the match watched has not started). There the real-time hosts' Esc gives
// the wait up rather than opening the menu over a wait that would go on:
// the run ends saying so, and the menu opens over that end. Written once
// for the window and the page.
#pragma once

#include <string>

#include "program_identity.hpp"
#include "services/exit_status.hpp"
#include "services/service_error.hpp"

namespace hosts::common {

class BeginWait {
 public:
  // Holds a call at the gate with `hold()` (the host's hold_at_gate); while
  // the gate has never opened, the wait is one before the beginning.
  template <typename Hold>
  void hold(Hold&& hold) {
    waiting_ = !opened_;
    const Leave leave{waiting_};
    hold();
    opened_ = true;
  }
  // Inside hold(): the peer has not begun.
  bool waiting() const { return waiting_; }

  // What the person who gave the wait up is told.
  static std::string note() {
    return std::string(app::kProgramName) + ": cancelled before the online match began";
  }
  // The run's end when the wait is given up: nothing failed.
  static services::ProgramEnd given_up() {
    return services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitSuccess,
                                note()};
  }

 private:
  // A hold left, by the gate opening or by the run's end, waits no more.
  struct Leave {
    bool& waiting;
    ~Leave() { waiting = false; }
  };
  bool opened_ = false;
  bool waiting_ = false;
};

}  // namespace hosts::common
