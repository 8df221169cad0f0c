// Runs the game again and again in the page, each run on a fresh machine.
#include "hosts/web/web_session.hpp"

#include <utility>

#include "game/game.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/trace_writer.hpp"
#include "hosts/web/web_host.hpp"
#include "services/machine.hpp"

namespace hosts::web {

namespace {

// At the end, how long the page sleeps between looks for a request.
constexpr std::int64_t kEndedSleepNs = 1'000'000'000;

// The page writes no files; a replay's shots and dumps are left out before
// it starts, so nothing is ever handed here.
class NoOutputs : public common::OutputSink {
 public:
  void write(const std::string&, std::string_view) override {}
};

}  // namespace

PageReplay page_replay_of(common::Script script) {
  PageReplay replay;
  replay.script.name = std::move(script.name);
  for (common::ScriptCommand& command : script.commands) {
    if (command.kind == common::ScriptCommand::Kind::Shot ||
        command.kind == common::ScriptCommand::Kind::Dump) {
      ++replay.skipped;
      continue;
    }
    replay.script.commands.push_back(std::move(command));
  }
  return replay;
}

WebSession::WebSession(Page& page, SessionSettings settings)
    : page_(page), settings_(std::move(settings)) {}

void WebSession::run(std::optional<int> runs) {
  std::optional<common::Script> next;
  for (int done = 0;; ++done) {
    if (runs && done >= *runs) {
      serve_requests();
      return;
    }
    if (std::optional<common::Script> dropped = play(next)) {
      next = std::move(dropped);
      continue;
    }
    if (runs && done + 1 >= *runs) {
      serve_requests();
      return;
    }
    next = wait_for_next();
  }
}

std::optional<common::Script> WebSession::play(const std::optional<common::Script>& replay) {
  WebHost host(page_, settings_.pace_percent);
  std::optional<PageReplay> page_replay;
  NoOutputs outputs;
  std::optional<common::ScriptPlayer> player;
  std::optional<LiveRecording> recording;
  if (replay) {
    page_replay = page_replay_of(*replay);
    player.emplace(page_replay->script, outputs);
    host.replay_from(*player, page_replay->script.name);
  } else {
    const std::string name =
        settings_.recording_name ? settings_.recording_name() : std::string("zepra-match.txt");
    const std::string header =
        settings_.recording_header ? settings_.recording_header(name) : std::string();
    recording.emplace(name, header);
    host.record_to(*recording);
  }
  common::StringTextOut trace_text;
  std::optional<common::TraceWriter> trace;
  if (settings_.trace) trace.emplace(trace_text);

  services::Machine machine(host, trace ? &*trace : nullptr);
  game::GameState state;
  // The end as every host takes it (hosts/common/run_end.hpp).
  const common::RunEnd run = common::run_to_end([&] { game::run_game(machine, state); });
  if (recording) {
    common::end_recording(recording->recorder(), host.stopped_by_host(), machine.moments());
    last_recording_ = recording->text();
    last_recording_name_ = recording->file_name();
  }
  if (trace) {
    trace->finish();
    page_.append_trace(trace_text.text());
  }
  host.program_ended(machine);
  if (std::optional<common::Script> dropped = host.take_replay()) return dropped;

  std::string message = run.error_line;
  if (message.empty() && replay) {
    message = "The replay of " + replay->name + " has ended.";
    if (page_replay->skipped > 0) {
      message += " (" + std::to_string(page_replay->skipped) +
                 " shot and dump lines were left out: the page writes no files.)";
    }
  }
  page_.game_over(message);
  return std::nullopt;
}

std::optional<std::optional<common::Script>> WebSession::serve_requests() {
  while (std::optional<PageRequest> request = page_.next_request()) {
    switch (request->kind) {
      case PageRequest::Kind::PlayAgain:
        return std::optional<common::Script>();
      case PageRequest::Kind::SaveRecording:
        if (last_recording_) {
          page_.offer_file(last_recording_name_, *last_recording_);
        } else {
          page_.set_status("a replay is not recorded again: save the recording while you play");
        }
        break;
      case PageRequest::Kind::Replay:
        try {
          return std::optional<common::Script>(common::parse_script(request->text, request->name));
        } catch (const common::ScriptError& error) {
          page_.set_status(std::string("zepra: cannot replay ") + error.what());
        }
        break;
    }
  }
  return std::nullopt;
}

std::optional<common::Script> WebSession::wait_for_next() {
  for (;;) {
    if (std::optional<std::optional<common::Script>> next = serve_requests()) return *next;
    // Keys at the end go nowhere; the page's button (or Enter, which the
    // page turns into that button) starts again.
    while (page_.next_key()) {
    }
    page_.sleep(kEndedSleepNs);
  }
}

}  // namespace hosts::web
