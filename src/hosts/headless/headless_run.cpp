// `zepra --headless SCRIPT`: reads and checks the whole script first (a bad
// line stops everything before any file is written), opens the trace, runs
// the game, writes the final dump and turns the end into an exit status.
#include "hosts/headless/headless_run.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "hosts/common/display_dump.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/players_from_options.hpp"
#include "hosts/common/recording_header.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/headless/headless_session.hpp"
#include "hosts/headless/run_files.hpp"
#include "hosts/headless/stop_requests.hpp"
#include "online/settings.hpp"
#include "run/cast.hpp"
#include "run/run.hpp"
#include "run/run_files.hpp"
#include "services/exit_status.hpp"

namespace hosts::headless {

int run_headless(const HeadlessOptions& options) {
  common::Script script;
  try {
    script = common::load_script_file(*options.headless_script);
  } catch (const common::ScriptLoadError& error) {
    std::cerr << error.what() << '\n';
    return services::kExitUsage;
  }
  // Shots and dumps go into one folder and never out of it.
  std::optional<common::OutputFolder> out_folder;
  try {
    out_folder.emplace(options.out_folder.value_or("."));
  } catch (const common::OutputError& error) {
    std::cerr << common::program_message(error.what()) << '\n';
    return services::kExitUsage;
  }
  if (const std::string refusal = check_run_files(options, script, *out_folder); !refusal.empty()) {
    std::cerr << refusal << '\n';
    return services::kExitUsage;
  }

  // From here on a stop signal ends the run cleanly rather than killing it
  // half way, with the temporary files below left behind.
  StopRequests stop_requests;
  // The trace replaces an older one only once it is whole; a recording is
  // written as it goes.
  std::optional<common::PendingFile> trace_file;
  std::optional<common::LiveFile> record_file;
  try {
    if (options.trace_file) trace_file.emplace(*options.trace_file);
    if (options.record_file) record_file.emplace(*options.record_file);
  } catch (const common::OutputError& error) {
    std::cerr << common::program_message(error.what()) << '\n';
    return services::kExitUsage;
  }
  std::optional<common::StreamTextOut> trace_out;
  std::optional<common::StreamTextOut> record_out;
  if (trace_file) trace_out.emplace(trace_file->stream());
  if (record_file) {
    record_file->start();
    record_out.emplace(record_file->stream());
  }
  run::RunSettings settings;
  settings.trace = trace_out ? &*trace_out : nullptr;
  // A recording of a headless run holds every key, whoever typed it, so it
  // replays with no other source present.
  settings.recording = record_out ? &*record_out : nullptr;
  if (options.record_file)
    settings.recording_header = common::recording_header(*options.record_file);
  run::Run run(settings);
  if (common::ScriptRecorder* recorder = run.recorder()) {
    recorder->report_failure_to([&] {
      std::cerr << common::program_message("cannot write recording " + *options.record_file + ": " +
                                           std::strerror(record_file->stream().error()) +
                                           "; the run goes on, unrecorded from here")
                << '\n';
    });
  }
  run.add_host_source(stop_requests);
  // Every wait of the run (for a join, the peer, a bot) looks between its
  // short rests too, so a signal is taken within a fraction of a second.
  const std::function<void()> stop_looking = [&stop_requests] { stop_requests.look_now(); };
  // The computer and the bots (when asked for) steer beside the script,
  // which types for the person. A headless run waits for every bot's answer.
  try {
    run::add_players(
        run, {options.computer, options.level, options.bots, options.bot_timeout_ms, stop_looking});
  } catch (const common::BotStartError& error) {
    std::cerr << common::program_message(error.what()) << '\n';
    return bots::kBotFailureStatus;
  }
  // Online, the script types this side's keys and the session holds each
  // poll until the peer's keys for it are known.
  std::string online_error;
  if (auto online = online::settings_from(
          options.host_place, options.join_place, options.watch_code, options.relay_url,
          options.online_timeout_seconds, true, app::kVersion, online_error)) {
    online->notes = &std::cerr;
    try {
      run.go_online(run::online_peer(*online));
    } catch (const online::SessionError& error) {
      std::cerr << common::program_message(error.what()) << '\n';
      return services::kExitFailure;
    }
  }
  common::FolderSink outputs(*out_folder);
  HeadlessResult result = run_script(run, script, outputs, stop_looking);
  // A signal that came as the run was ending still stops it: the status
  // says so, as it would have a moment earlier.
  if (result.exit_status == services::kExitSuccess) {
    if (const std::optional<services::ProgramEnd> late = StopRequests::take_late()) {
      static_cast<common::RunEnd&>(result) = common::ended_with(*late);
    }
  }
  int status =
      run::close_run(run, result,
                     {options.record_file.value_or(""), trace_file ? &*trace_file : nullptr,
                      options.trace_file.value_or("")},
                     std::cerr);

  if (options.final_dump_file) {
    try {
      common::write_file_atomically(*options.final_dump_file,
                                    common::display_dump_json(result.display));
    } catch (const common::OutputError& error) {
      std::cerr << common::program_message(std::string("final dump: ") + error.what()) << '\n';
      status = services::kExitUsage;
    }
  }
  if (status == services::kExitSuccess) {
    if (const std::optional<services::ProgramEnd> late = StopRequests::take_late()) {
      std::cerr << late->message << '\n';
      status = late->exit_status;
    }
  }
  return status;
}

}  // namespace hosts::headless
