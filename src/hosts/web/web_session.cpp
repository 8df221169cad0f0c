// Runs the game again and again in the page, each run on a fresh machine.
#include "hosts/web/web_session.hpp"

#include <utility>

#include "hosts/common/computer_players.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/replay_index.hpp"
#include "hosts/common/replay_seek.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/web/web_host.hpp"
#include "run/run.hpp"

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
  std::optional<LiveRecording> recording;
  run::RunSettings run_settings;
  // A replay records too, once taken over (T).
  recording.emplace(settings_.recording_name ? settings_.recording_name()
                                             : std::string("zepra-match.txt"));
  run_settings.recording = &recording->out();
  if (settings_.recording_header) {
    run_settings.recording_header = settings_.recording_header(recording->file_name());
  }
  common::StringTextOut trace_text;
  if (settings_.trace) run_settings.trace = &trace_text;
  run::Run run(run_settings);

  WebHost host(page_, settings_.pace_percent, run);
  std::optional<PageReplay> page_replay;
  NoOutputs outputs;
  std::optional<common::ScriptPlayer> player;
  std::optional<common::ReplayIndex> index;
  last_was_replay_ = replay.has_value();
  if (replay) {
    page_replay = page_replay_of(*replay);
    player.emplace(page_replay->script, outputs);
    host.replay_from(*player, page_replay->script.name);
    // One silent run maps the rounds for the timeline and the seeking keys.
    index = common::index_replay(page_replay->script);
    host.seek_in(*index);
    host.share_replay_as(replay->name, replay_text_);
    replay_name_ = replay->name;
    host.record_once_taken_over(*recording);
    run.hold_recording();
  } else {
    host.record_to(*recording);
    // The computer plays as it does in the window: after the page's own
    // keys, player 1's first.
    common::ComputerPlayers computer =
        common::computer_players(settings_.computer, settings_.level, run.state());
    for (std::unique_ptr<keys::KeySource>& source : computer.sources) {
      run.add_player(std::move(source));
    }
    run.describe_players(computer.title, computer.attract_mode);
    if (!computer.title.empty()) {
      page_.set_status(computer.title + " - recording this match: Save recording keeps it");
    }
  }
  // The end as every host takes it: the recording and the trace are whole.
  // A replay seeking back runs again from the start, on a new machine and
  // with a new player, silently up to the place wanted.
  const common::RunEnd end = run.play(host, [&](const common::RunAgainTo& again) {
    player.emplace(page_replay->script, outputs);
    if (again.from != nullptr) player->resume_at(again.from->player);
    host.replay_started_again(*player);
    run.run_silently_to(again.target);
    if (again.take_over) {
      run.record_from_next_start();
      host.take_over_at_landing();
    }
  });
  page_.set_timeline({}, -1.0, {});
  // A replay not taken over recorded nothing of its own.
  if (replay && !host.taken_over()) recording.reset();
  if (replay && host.taken_over()) last_was_replay_ = false;
  if (recording) {
    last_recording_ = recording->text();
    last_recording_name_ = recording->file_name();
  }
  if (settings_.trace) page_.append_trace(trace_text.text());
  host.program_ended(run.machine());
  if (std::optional<common::Script> dropped = host.take_replay()) {
    replay_text_ = host.take_replay_text();
    return dropped;
  }

  std::string message = end.error_line;
  if (message.empty() && replay && !host.taken_over()) {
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
      case PageRequest::Kind::Seek:
        // Only while a replay plays.
        break;
      case PageRequest::Kind::Share:
        // The match just seen: the replay's recording, or the one played.
        if (last_was_replay_ && !replay_text_.empty()) {
          page_.offer_link(replay_name_, replay_text_);
        } else if (last_recording_) {
          page_.offer_link(last_recording_name_, *last_recording_);
        }
        break;
      case PageRequest::Kind::SaveRecording:
        if (last_recording_) {
          page_.offer_file(last_recording_name_, *last_recording_);
        } else {
          page_.set_status("a replay is not recorded again: save the recording while you play");
        }
        break;
      case PageRequest::Kind::Replay: {
        std::string refusal;
        if (std::optional<common::Script> replay = page_replay_script(*request, refusal)) {
          replay_text_ = std::move(request->text);
          return std::optional<std::optional<common::Script>>(std::move(replay));
        }
        page_.set_status(refusal);
        break;
      }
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
