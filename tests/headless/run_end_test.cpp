// The end of a run as every host ends it: the line said for each way the
// program ended, the recording ended where the run ended, and an output that
// could not be written said and turned into exit status 2.
#include "hosts/common/run_end.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "hosts/common/script_recorder.hpp"
#include "hosts/common/trace_writer.hpp"
#include "temp_folder.hpp"

namespace {

using hosts::common::end_run;
using hosts::common::RunEnd;
using hosts::common::RunOutputs;
using hosts::common::ScriptRecorder;
using Reason = services::ProgramEnd::Reason;

// The status goes both into the ProgramEnd and into the RunEnd around it, so a test that gets
// another number back from end_run shows that closing the outputs changed it.
RunEnd ended(Reason reason, int status, const char* line) {
  return {{reason, status, {}}, status, line};
}

// With empty outputs there is neither a recording nor a trace to finish, so the status 1 comes
// back as given. The line is passed without a line end; end_run adds it.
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
  // The last host call was at moment 3 and the game was over at moment 5. The recording's end is
  // put one past that, at moment 6, hence the expected wait of 6 - 3 = 3 moments. A run stopped by
  // the host ends at its last call and needs no wait.
  outputs.moments_at_end = 5;
  std::ostringstream errors;
  EXPECT_EQ(end_run(ended(Reason::Normal, 0, ""), outputs, errors), 0);
  // An empty line in the RunEnd prints nothing, not even a line end.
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
  // Set before the recorder is made, so that its first write, the header, already fails. The
  // program itself ended with 0, so the 2 below comes from the recording alone.
  file.setstate(std::ios::badbit);
  ScriptRecorder recorder(file, "header");
  RunOutputs outputs;
  outputs.recorder = &recorder;
  outputs.recording_path = "match.txt";
  std::ostringstream errors;
  EXPECT_EQ(end_run(ended(Reason::Normal, 0, ""), outputs, errors), 2);
  EXPECT_EQ(errors.str(), "zepra: cannot write recording match.txt: the recording is incomplete\n");
}

TEST(EndRun, ARecordingFailureIsReportedOnceAtTheFirstLostLine) {
  std::ostringstream file;
  ScriptRecorder recorder(file, "header");
  int reports = 0;
  recorder.report_failure_to([&] { ++reports; });
  recorder.host_called({1, 1, true});
  recorder.key_typed(services::Keystroke::character('N'));
  EXPECT_EQ(reports, 0);
  file.setstate(std::ios::badbit);  // the disk is full from here on
  recorder.host_called({2, 2, true});
  recorder.key_typed(services::Keystroke::character('D'));
  EXPECT_EQ(reports, 1);
  // What follows is lost too, the closing line included, but the failure has been told once and
  // the count must stay at 1.
  recorder.host_called({3, 3, true});
  recorder.key_typed(services::Keystroke::character('W'));
  recorder.run_stopped_by_host();
  EXPECT_EQ(reports, 1);
}

// The file system refuses more than `bytes` in any one file while it lives,
// as a full disk would (EFBIG rather than ENOSPC, to the same effect).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process at the first write past the limit. Ignored, it lets the
    // write fail with EFBIG, which the code under test can report.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Lowering the soft limit alone can be undone: an unprivileged process may raise it again up
    // to the hard limit, and the destructor relies on that.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

 private:
  rlimit previous_{};
};

TEST(EndRun, ATraceThatCouldNotBeWrittenLeavesTheOlderOneWholeAndGivesStatusTwo) {
  const TempFolder folder;
  const std::string path = folder.file("t.jsonl");
  // The temporary stream closes at the end of this statement, so the older trace is on disk before
  // the new one is begun.
  std::ofstream(path) << "{\"op\":\"an older trace\"}\n";
  std::ostringstream errors;
  int status = 0;
  {
    // The order in this block matters: its objects go in reverse, so the size limit is lifted
    // first and the pending file is gone before the folder is looked at below.
    hosts::common::PendingFile file(path);
    hosts::common::TraceWriter trace(file.stream());
    const FileSizeLimit full(4096);
    // A thousand records pass 4096 bytes as soon as each takes five, so the trace cannot fit under
    // the limit.
    for (int i = 0; i < 1000; ++i) trace.record({"clear_screen", {}, {}});
    RunOutputs outputs;
    outputs.trace = &trace;
    outputs.trace_file = &file;
    outputs.trace_path = path;
    status =
        end_run(ended(Reason::ServiceFailure, 1, "zepra: Illegal function call"), outputs, errors);
  }
  EXPECT_EQ(status, 2);
  // The program's own line comes first and the trace's failure after it; the status 2 replaces the
  // program's 1. "File too large" is the system's text for EFBIG.
  EXPECT_EQ(errors.str(), "zepra: Illegal function call\nzepra: --trace: cannot write " + path +
                              ": File too large (an older file of that name is left as it was)\n");
  std::ifstream in(path);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(whole, "{\"op\":\"an older trace\"}\n");
  // No half-written trace may stay beside the old one under another name.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"t.jsonl"});
}

}  // namespace
