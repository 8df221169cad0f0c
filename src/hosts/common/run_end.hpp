// How every host ends a run, so that a run ends alike in the window and
// headless: the same exceptions are caught, each way the program can end
// gives the same exit status and the same line on standard error, and the
// recording and the trace are closed in the same order, a failure to write
// either one said and turned into kExitUsage.
//
// Knows the services' ProgramEnd, the recorder and the trace writer; opens
// no file and starts nothing. The host's own last act (a window lingering
// on the last screen) comes after end_run, so that everything is on disk
// while the last screen is still up.
#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <ostream>
#include <string>
#include <string_view>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/common/trace_writer.hpp"
#include "services/service_error.hpp"

namespace hosts::common {

// How a run ended, as the program reports it.
struct RunEnd {
  services::ProgramEnd end;
  int exit_status = services::kExitSuccess;
  // The line for standard error, without line end; empty when there is
  // none ("zepra: Illegal function call", "run.txt:4: cannot write a.png").
  std::string error_line;
};

// The run's end when the program ended with `end`.
RunEnd ended_with(const services::ProgramEnd& end);
// The run's end when something else stopped it: an internal error.
RunEnd failed_with(const char* what);

// Runs `program` (called with no arguments) until the program ends. A
// ProgramEnd is the only way it should end; any other exception, or a
// program that returns, is reported as an internal error (kExitFailure)
// rather than losing the trace and the recording. A template, not a
// std::function, so the page's build (whose waits unwind the stack through
// the program, and not through the standard library) can run it too.
template <typename Program>
RunEnd run_to_end(Program&& program) {
  try {
    program();
  } catch (const services::ProgramEnd& end) {
    return ended_with(end);
  } catch (const std::exception& error) {
    return failed_with(error.what());
  }
  return failed_with("the program returned without ending");
}

// What the end of a run closes; every part is optional.
struct RunOutputs {
  ScriptRecorder* recorder = nullptr;
  std::string recording_path;  // for messages
  // Where the recording ends (see end_recording).
  bool stopped_by_host = false;
  std::uint64_t moments_at_end = 0;

  TraceWriter* trace = nullptr;
  // Put in place once the trace is finished; until then, and when it cannot
  // be, an older trace stays whole.
  PendingFile* trace_file = nullptr;
  std::string trace_path;  // for messages
};

// Says how the run ended on `errors`, ends the recording, finishes the trace
// and closes its file. Returns the run's exit status, or kExitUsage when an
// output could not be written (each such failure is said on `errors`).
int end_run(const RunEnd& run, const RunOutputs& outputs, std::ostream& errors);

// Ends the recording at the last host call when the host stopped the run,
// otherwise just after it (the game ended by itself) at `moments_at_end`.
// A recording that has ended already stays as it is.
void end_recording(ScriptRecorder& recorder, bool stopped_by_host, std::uint64_t moments_at_end);

// "zepra: `message`": how the program words a message of its own.
std::string program_message(std::string_view message);

}  // namespace hosts::common
