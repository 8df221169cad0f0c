// The end of a run with its files: the recording said to be whole or not,
// the trace put in place. For the hosts that write files.
#include <string>

#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"

namespace hosts::common {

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
