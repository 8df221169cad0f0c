// The end of a desktop run with its files.
#include "run/run_files.hpp"

namespace run {

// Bundles the run's recorder and moments with the caller's file details, then hands them to
// end_run, whose result is returned unchanged.
int close_run(Run& run, const hosts::common::RunEnd& end, const RunFiles& files,
              std::ostream& errors) {
  hosts::common::RunOutputs closing;
  closing.recorder = run.recorder();
  closing.recording_path = files.recording_path;
  // False for every end reason other than HostStopped.
  closing.stopped_by_host = end.end.reason == services::ProgramEnd::Reason::HostStopped;
  closing.moments_at_end = run.machine().moments();
  closing.trace_file = files.trace_file;
  closing.trace_path = files.trace_path;
  return hosts::common::end_run(end, closing, errors);
}

}  // namespace run
