// `zepra --headless SCRIPT`: reads and checks the whole script first (a bad
// line stops everything before any file is written), opens the trace, runs
// the game, writes the final dump and turns the end into an exit status.
#include "hosts/headless/headless_run.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "hosts/common/display_dump.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/recording_header.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/headless/headless_session.hpp"

namespace hosts::headless {

namespace {

constexpr int kUsageError = 2;

void complain(const std::string& message) {
  std::cerr << app::kProgramName << ": " << message << '\n';
}

}  // namespace

int run_headless(const app::AppOptions& options) {
  common::Script script;
  try {
    script = common::load_script_file(*options.headless_script);
  } catch (const common::ScriptLoadError& error) {
    std::cerr << error.what() << '\n';
    return kUsageError;
  }

  std::ofstream trace_file;
  if (options.trace_file) {
    trace_file.open(*options.trace_file, std::ios::binary | std::ios::trunc);
    if (!trace_file.is_open()) {
      complain("cannot write trace " + *options.trace_file + ": " + std::strerror(errno));
      return kUsageError;
    }
  }

  // A recording of a headless run holds every key, whoever typed it, so it
  // replays with no other source present.
  std::ofstream record_file;
  std::optional<common::ScriptRecorder> recorder;
  if (options.record_file) {
    record_file.open(*options.record_file, std::ios::binary | std::ios::trunc);
    if (!record_file.is_open()) {
      complain("cannot write recording " + *options.record_file + ": " + std::strerror(errno));
      return kUsageError;
    }
    recorder.emplace(record_file, common::recording_header(*options.record_file));
  }

  common::FileSink outputs;
  RunAdditions additions;
  if (recorder) additions.recorder = &*recorder;
  const HeadlessResult result = run_script(
      script, outputs, options.trace_file ? &trace_file : nullptr, &game::run_game, additions);
  if (!result.error_line.empty()) std::cerr << result.error_line << '\n';
  int status = result.exit_status;
  if (recorder && recorder->failed()) {
    complain("cannot write recording " + *options.record_file + ": the recording is incomplete");
    status = kUsageError;
  }

  if (options.trace_file) {
    trace_file.close();
    if (trace_file.fail()) {
      complain("cannot write trace " + *options.trace_file + ": " + std::strerror(errno));
      status = kUsageError;
    }
  }
  if (options.final_dump_file) {
    try {
      common::write_file_atomically(*options.final_dump_file,
                                    common::display_dump_json(result.display));
    } catch (const common::OutputError& error) {
      complain(std::string("final dump: ") + error.what());
      status = kUsageError;
    }
  }
  return status;
}

}  // namespace hosts::headless
