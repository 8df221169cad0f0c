// The stop signals of a headless run, taken without a handler.
#include "hosts/headless/stop_requests.hpp"

#include <string>

#include "program_identity.hpp"
#include "services/exit_status.hpp"
#include "services/service_error.hpp"

namespace hosts::headless {

namespace {

// Blocks the stop signals for the life of the object and polls for them instead. Each poll takes
// at most one pending signal and turns it into a ProgramEnd, which look_now throws and take_late
// returns. The destructor drains what is left before it restores the mask, because a signal still
// pending would be delivered as soon as it was unblocked.
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// The stop signal waiting to be taken, taken; 0 when there is none.
int take_pending() {
  const sigset_t set = stop_signals();
  // With a zero timeout sigtimedwait returns at once, with -1 when nothing is pending.
  const timespec no_wait{0, 0};
  const int taken = sigtimedwait(&set, nullptr, &no_wait);
  return taken > 0 ? taken : 0;
}

const char* signal_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace

StopRequests::StopRequests() {
  const sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
}

StopRequests::~StopRequests() {
  while (take_pending() != 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void StopRequests::at_moment(const keys::HostMoment&, const services::Machine&, keys::KeySink&) {
  if (calls_until_look_ > 0) {
    --calls_until_look_;
    return;
  }
  // This call counts as one of the 1024, so 1023 pass before the next look; the counter starts at
  // 0, so the first call looks.
  calls_until_look_ = kCallsBetweenLooks - 1;
  look_now();
}

void StopRequests::look_now() {
  if (std::optional<services::ProgramEnd> end = take_late()) throw *end;
}

std::optional<services::ProgramEnd> StopRequests::take_late() {
  const int signal_number = take_pending();
  if (signal_number == 0) return std::nullopt;
  return services::ProgramEnd{
      services::ProgramEnd::Reason::HostStopped, services::exit_status_for_signal(signal_number),
      std::string(app::kProgramName) + ": stopped by " + signal_name(signal_number)};
}

}  // namespace hosts::headless
