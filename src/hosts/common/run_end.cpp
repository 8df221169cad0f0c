// The end of a run, shared by every host: how it ended and the recording's
// end. No file here, so the page, which writes none, has it too;
// end_run, which closes files, is in end_run.cpp.
#include "hosts/common/run_end.hpp"

#include <string>

#include "program_identity.hpp"

namespace hosts::common {

namespace {

using Reason = services::ProgramEnd::Reason;

int status_for(const services::ProgramEnd& end) {
  switch (end.reason) {
    case Reason::Normal:
    case Reason::Break:
      return services::kExitSuccess;
    case Reason::ServiceFailure:
      return services::kExitFailure;
    case Reason::HostStopped:
      return end.exit_status;
  }
  return services::kExitFailure;
}

std::string error_line_for(const services::ProgramEnd& end) {
  if (end.message.empty()) return {};
  // A service's message is the program's; a host's already names its line.
  if (end.reason == Reason::ServiceFailure) return program_message(end.message);
  return end.message;
}

}  // namespace

std::string program_message(std::string_view message) {
  return std::string(app::kProgramName) + ": " + std::string(message);
}

RunEnd ended_with(const services::ProgramEnd& end) {
  return {end, status_for(end), error_line_for(end)};
}

RunEnd failed_with(const char* what) {
  return {{Reason::ServiceFailure, services::kExitFailure, what},
          services::kExitFailure,
          program_message(std::string("internal error: ") + what)};
}

void end_recording(ScriptRecorder& recorder, bool stopped_by_host, std::uint64_t moments_at_end) {
  if (stopped_by_host) {
    recorder.run_stopped_by_host();
  } else {
    recorder.game_ended(moments_at_end);
  }
}

}  // namespace hosts::common
