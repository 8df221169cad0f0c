// SIGTERM, SIGINT and SIGHUP end a headless run cleanly: at the next moment
// the game calls its host, as a closed window ends a windowed run, so the
// trace is finished with whole lines and put in place, the recording ends
// with `end`, and the final dump is written. The exit status is the shell's
// for a signal, 128 + its number (143, 130, 129), and standard error says
// "zepra: stopped by SIGTERM".
//
// The signals are blocked while this lives (so none can kill the run half
// way) and looked for every thousand host calls, and by every wait of the
// run (for a join, the peer or a bot) between rests of at most 100 ms, so a
// signal ends the run within half a second wherever it is; no handler runs
// and no global state is kept. One that comes as the run ends is not lost:
// the runner asks for it (take_late). A signal the program was started with
// ignored (as a background job ignores SIGINT) stays ignored.
#pragma once

#include <signal.h>

#include <cstdint>
#include <optional>

#include "keys/key_source.hpp"
#include "services/service_error.hpp"

namespace hosts::headless {

class StopRequests final : public keys::KeySource {
 public:
  // How many host calls pass between two looks: a whole match makes some
  // hundred thousand, so a look costs nothing and a signal is taken within
  // a fraction of a millisecond.
  static constexpr std::uint32_t kCallsBetweenLooks = 1024;

  // Blocks the signals in the calling thread.
  StopRequests();
  // Takes any signal still pending (the run is over anyway) and restores
  // the signal mask.
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Ends the run (ProgramEnd, HostStopped, 128 + the signal) when a signal
  // has come. Types nothing.
  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override;
  // The same, looking at once: for a wait, between its short rests.
  void look_now();
  // A signal that came too late for the run to stop on it, as the end it
  // would have given; nullopt when none came.
  static std::optional<services::ProgramEnd> take_late();

 private:
  sigset_t previous_mask_{};
  std::uint32_t calls_until_look_ = 0;
};

}  // namespace hosts::headless
