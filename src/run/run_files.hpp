// The end of a desktop run with its files: how it ended said on standard
// error, the recording said to be whole or not, the trace put in place
// (hosts/common/run_end.hpp's end_run). The page writes no files and ends
// its runs with what Run::play returns alone.
#pragma once

#include <ostream>
#include <string>

#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"
#include "run/run.hpp"

namespace run {

// The files a desktop run writes; each optional.
struct RunFiles {
  std::string recording_path;  // for messages
  // Put in place once the trace is whole; until then, and when it cannot
  // be, an older trace stays as it was.
  hosts::common::PendingFile* trace_file = nullptr;
  std::string trace_path;  // for messages
};

// After run.play(): says the end on `errors`, closes the files and returns
// the run's exit status (kExitUsage when an output could not be written).
int close_run(Run& run, const hosts::common::RunEnd& end, const RunFiles& files,
              std::ostream& errors);

}  // namespace run
