// The end of a run as every host ends it: the line said for each way the
// program ended, the recording ended where the run ended, and an output that
// could not be written said and turned into exit status 2.
#include "hosts/common/run_end.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hosts/common/script_recorder.hpp"
#include "hosts/common/trace_writer.hpp"

namespace {

using hosts::common::end_run;
using hosts::common::RunEnd;
using hosts::common::RunOutputs;
using hosts::common::ScriptRecorder;
using Reason = services::ProgramEnd::Reason;

RunEnd ended(Reason reason, int status, const char* line) {
  return {{reason, status, {}}, status, line};
}

TEST(EndRun, SaysTheEndAndKeepsItsStatusWhenNothingIsToClose) {
  std::ostringstream errors;
  const RunEnd run = ended(Reason::ServiceFailure, 1, "zepra: Out of memory");
  EXPECT_EQ(end_run(run, {}, errors), 1);
  EXPECT_EQ(errors.str(), "zepra: Out of memory\n");
}

struct RecordingCase {
  const char* name;
  bool stopped_by_host;
  const char* recording;
};

class EndRunRecording : public testing::TestWithParam<RecordingCase> {};

TEST_P(EndRunRecording, EndsTheRecordingWhereTheRunEnded) {
  const RecordingCase& c = GetParam();
  std::ostringstream file;
  ScriptRecorder recorder(file, "header");
  recorder.host_called({3, 2, true});  // the run's only host call, at moment 3
  RunOutputs outputs;
  outputs.recorder = &recorder;
  outputs.stopped_by_host = c.stopped_by_host;
  outputs.moments_at_end = 5;
  std::ostringstream errors;
  EXPECT_EQ(end_run(ended(Reason::Normal, 0, ""), outputs, errors), 0);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(file.str(), c.recording);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndRunRecording,
    testing::Values(RecordingCase{"StoppedByTheHost", true, "# header\nend\n"},
                    RecordingCase{
                        "GameEndedByItself", false,
                        "# header\n# the game ended by itself here\nwait 3 moments\nend\n"}),
    [](const testing::TestParamInfo<RecordingCase>& info) { return std::string(info.param.name); });

TEST(EndRun, ARecordingThatCouldNotBeWrittenIsSaidAndGivesStatusTwo) {
  std::ostringstream file;
  file.setstate(std::ios::badbit);
  ScriptRecorder recorder(file, "header");
  RunOutputs outputs;
  outputs.recorder = &recorder;
  outputs.recording_path = "match.txt";
  std::ostringstream errors;
  EXPECT_EQ(end_run(ended(Reason::Normal, 0, ""), outputs, errors), 2);
  EXPECT_EQ(errors.str(), "zepra: cannot write recording match.txt: the recording is incomplete\n");
}

TEST(EndRun, ATraceThatCouldNotBeWrittenIsSaidAfterTheEndAndGivesStatusTwo) {
  std::ofstream file("/dev/full", std::ios::binary);
  ASSERT_TRUE(file.is_open());
  hosts::common::TraceWriter trace(file);
  trace.record({"clear_screen", {}, {}});
  RunOutputs outputs;
  outputs.trace = &trace;
  outputs.trace_file = &file;
  outputs.trace_path = "/dev/full";
  std::ostringstream errors;
  EXPECT_EQ(
      end_run(ended(Reason::ServiceFailure, 1, "zepra: Illegal function call"), outputs, errors),
      2);
  EXPECT_EQ(errors.str(),
            "zepra: Illegal function call\n"
            "zepra: cannot write trace /dev/full: No space left on device\n");
}

}  // namespace
