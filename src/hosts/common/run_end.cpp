// The end of a run, shared by every host.
#include "hosts/common/run_end.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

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

RunEnd run_to_end(const std::function<void()>& program) {
  RunEnd run;
  try {
    program();
    // A program that returns has not ended the way a program ends.
    throw std::logic_error("the program returned without ending");
  } catch (const services::ProgramEnd& end) {
    run.end = end;
    run.exit_status = status_for(end);
    run.error_line = error_line_for(end);
  } catch (const std::exception& error) {
    run.end = {Reason::ServiceFailure, services::kExitFailure, error.what()};
    run.exit_status = services::kExitFailure;
    run.error_line = program_message(std::string("internal error: ") + error.what());
  }
  return run;
}

void end_recording(ScriptRecorder& recorder, bool stopped_by_host, std::uint64_t moments_at_end) {
  if (stopped_by_host) {
    recorder.run_stopped_by_host();
  } else {
    recorder.game_ended(moments_at_end);
  }
}

int end_run(const RunEnd& run, const RunOutputs& outputs, std::ostream& errors) {
  int status = run.exit_status;
  if (!run.error_line.empty()) errors << run.error_line << '\n';
  if (outputs.recorder != nullptr) {
    end_recording(*outputs.recorder, outputs.stopped_by_host, outputs.moments_at_end);
    if (outputs.recorder->failed()) {
      errors << program_message("cannot write recording " + outputs.recording_path +
                                ": the recording is incomplete")
             << '\n';
      status = services::kExitUsage;
    }
  }
  if (outputs.trace != nullptr) outputs.trace->finish();
  if (outputs.trace_file != nullptr) {
    try {
      outputs.trace_file->commit();
    } catch (const OutputError& error) {
      errors << program_message(std::string("--trace: ") + error.what() +
                                " (an older file of that name is left as it was)")
             << '\n';
      status = services::kExitUsage;
    }
  }
  return status;
}

}  // namespace hosts::common
