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
#include "hosts/common/players_from_options.hpp"
#include "hosts/common/recording_header.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/headless/headless_session.hpp"
#include "hosts/headless/run_files.hpp"
#include "hosts/headless/stop_requests.hpp"
#include "online/settings.hpp"
#include "services/exit_status.hpp"

namespace hosts::headless {

int run_headless(const app::AppOptions& options) {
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
  // A recording of a headless run holds every key, whoever typed it, so it
  // replays with no other source present.
  std::optional<common::ScriptRecorder> recorder;
  if (record_file) {
    record_file->start();
    recorder.emplace(record_file->stream(), common::recording_header(*options.record_file));
    recorder->report_failure_to([&] {
      std::cerr << common::program_message("cannot write recording " + *options.record_file + ": " +
                                           std::strerror(record_file->stream().error()) +
                                           "; the run goes on, unrecorded from here")
                << '\n';
    });
  }

  common::FolderSink outputs(*out_folder);
  RunAdditions additions;
  additions.sources.push_back(&stop_requests);
  if (recorder) additions.recorder = &*recorder;
  // The computer and the bots (when asked for) steer beside the script,
  // which types for the person; they read the state the game runs on. A
  // headless run waits for every bot's answer.
  game::GameState state;
  common::ExtraPlayers players;
  try {
    players = common::players_from_options(
        {options.computer, options.level, options.bots, options.bot_timeout_ms}, state);
  } catch (const common::BotStartError& error) {
    std::cerr << common::program_message(error.what()) << '\n';
    return bots::kBotFailureStatus;
  }
  additions.state = &state;
  for (const std::unique_ptr<keys::KeySource>& source : players.sources) {
    additions.sources.push_back(source.get());
  }
  // Online, the script types this side's keys and the session holds each
  // poll until the peer's keys for it are known.
  std::optional<online::Session> session;
  std::string online_error;
  if (auto settings = online::settings_from(options.host_place, options.join_place,
                                            options.online_timeout_seconds, true, app::kVersion,
                                            online_error)) {
    settings->notes = &std::cerr;
    try {
      session.emplace(*settings);
    } catch (const online::SessionError& error) {
      std::cerr << common::program_message(error.what()) << '\n';
      return services::kExitFailure;
    }
    additions.gate = &*session;
    additions.script_sink = &*session;
    additions.sources.push_back(&*session);
  }
  const HeadlessResult result = run_script(
      script, outputs, trace_file ? &trace_file->stream() : nullptr, &game::run_game, additions);
  if (session) session->finish();
  for (bots::BotPlayer* bot : players.bots) bot->end();
  // The run has ended the recording already (see run_script); this says
  // whether it was written, and closes the trace.
  common::RunOutputs closing;
  closing.recorder = recorder ? &*recorder : nullptr;
  closing.recording_path = options.record_file.value_or("");
  closing.trace_file = trace_file ? &*trace_file : nullptr;
  closing.trace_path = options.trace_file.value_or("");
  int status = common::end_run(result, closing, std::cerr);

  if (options.final_dump_file) {
    try {
      common::write_file_atomically(*options.final_dump_file,
                                    common::display_dump_json(result.display));
    } catch (const common::OutputError& error) {
      std::cerr << common::program_message(std::string("final dump: ") + error.what()) << '\n';
      status = services::kExitUsage;
    }
  }
  return status;
}

}  // namespace hosts::headless
