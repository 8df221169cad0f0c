// Runs the game again and again in the page, each run on a fresh machine
// (run::play_runs, as the window restarts).
#include "hosts/web/web_session.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "hosts/common/computer_players.hpp"
#include "hosts/common/kept_matches.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/replay_index.hpp"
#include "hosts/common/replay_seek.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/web/web_host.hpp"
#include "run/run.hpp"
#include "run/runs.hpp"

namespace hosts::web {

namespace {

// At the end, how long the page sleeps between looks for a request.
constexpr std::int64_t kEndedSleepNs = 1'000'000'000;

using common::WayToPlay;

// The way the address asks for: the computer's cycles and level.
WayToPlay way_of_address(const std::string& computer, const std::string& level) {
  WayToPlay way;
  if (!level.empty()) way.level = level;
  if (computer == "both") {
    way.kind = WayToPlay::Kind::Demonstration;
  } else if (computer == "1" || computer == "2") {
    way.kind = WayToPlay::Kind::AgainstComputer;
    way.your_cycle = computer == "1" ? 2 : 1;
  }
  return way;
}

bool yes(const std::optional<std::string>& value) {
  return value && (*value == "yes" || *value == "true" || *value == "on");
}

// The menu's settings as the stored settings say them, as the desktop's
// settings file spells them; anything odd reads as the default.
common::MenuSettings menu_settings_in(const common::SettingsDocument& document) {
  common::MenuSettings settings;
  const std::string keys = document.value("keys", "preset").value_or("classic");
  if (common::KeyMap::preset(keys)) settings.keys = keys;
  settings.sound = !yes(document.value("sound", "mute"));
  settings.square_pixels = yes(document.value("window", "square-pixels"));
  const std::string level = document.value("computer", "level").value_or("normal");
  if (level == "easy" || level == "normal" || level == "hard") settings.level = level;
  return settings;
}

// Who plays, as a kept match's name says it; empty for a way not kept.
std::string kept_players(const WayToPlay& way) {
  switch (way.kind) {
    case WayToPlay::Kind::TwoPlayers:
      return "two players";
    case WayToPlay::Kind::AgainstComputer:
      return way.your_cycle == 2 ? "computer " + way.level + " vs you"
                                 : "you vs computer " + way.level;
    default:
      return {};
  }
}

// `text` as a query value: letters, digits and a few marks as they stand.
std::string query_value(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == ':' ||
        c == '/') {
      result += c;
    } else {
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 15];
    }
  }
  return result;
}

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
    : page_(page), settings_(std::move(settings)) {
  if (!settings_.menu) return;
  std::vector<common::SettingsLineProblem> problems;
  stored_settings_ = common::SettingsDocument::parse(page_.stored(kStoredSettings), problems);
  const common::MenuSettings menu_settings = menu_settings_in(stored_settings_);
  common::MenuOffer offer;
  offer.can_quit = false;
  offer.direct_online = false;
  offer.can_watch = true;
  offer.relay_url = !settings_.relay_url.empty()
                        ? settings_.relay_url
                        : stored_settings_.value("online", "relay").value_or("");
  offer.no_relay_hint = "NO RELAY: OPEN THE PAGE WITH ?RELAY=WS://HOST";
  offer.cycle_keys = common::cycle_keys_text(menu_settings.keys);
  offer.matches = stored_matches();
  // The menu opens on the way the address asks for, or, for a plain
  // visit, on the way chosen last time.
  const WayToPlay asked = way_of_address(settings_.computer, settings_.level);
  const WayToPlay last =
      asked.kind == WayToPlay::Kind::TwoPlayers ? common::remembered_way(stored_settings_) : asked;
  menu_model_ = std::make_unique<common::MenuModel>(offer, last, menu_settings);
  menu_ = std::make_unique<PageMenu>(
      page_, *menu_model_, [this](const common::MenuOutcome& outcome) { keep_choice(outcome); });
  menu_->set_pads(pads_);
  key_map_ = common::KeyMap::built(menu_settings.keys, {});
  page_.use_settings(menu_settings.sound, menu_settings.square_pixels);
}

WebSession::~WebSession() = default;

void WebSession::keep_choice(const common::MenuOutcome& outcome) {
  using Kind = common::MenuOutcome::Kind;
  if (outcome.kind == Kind::Play) {
    common::remember_way(outcome.way, stored_settings_);
  } else if (outcome.kind == Kind::SettingsChanged) {
    const common::MenuSettings& chosen = menu_model_->settings();
    stored_settings_.set("keys", "preset", chosen.keys);
    stored_settings_.set("sound", "mute", chosen.sound ? "no" : "yes");
    stored_settings_.set("window", "square-pixels", chosen.square_pixels ? "yes" : "no");
    stored_settings_.set("computer", "level", chosen.level);
    page_.use_settings(chosen.sound, chosen.square_pixels);
    // The keys take effect at once.
    key_map_ = common::KeyMap::built(chosen.keys, {});
    if (host_ != nullptr) host_->set_key_map(key_map_);
  } else {
    return;
  }
  if (!page_.store(kStoredSettings, stored_settings_.text())) {
    page_.set_status(
        "the browser keeps nothing for this page: the menu's choice is not remembered");
  }
}

std::vector<common::KeptMatchEntry> WebSession::stored_matches() {
  std::vector<common::KeptMatchEntry> entries;
  const std::string list = page_.stored(kStoredMatches);
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || !common::is_kept_match_name(line.substr(0, tab))) continue;
    entries.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return entries;
}

void WebSession::keep_match(const WayToPlay& way, const std::string& text, int score1, int score2,
                            std::string& kept_as) {
  const std::string players = kept_players(way);
  if (players.empty() || !settings_.local_time) return;
  const std::string name =
      kept_as.empty() ? common::kept_match_name(settings_.local_time(), players) : kept_as;
  common::KeptMatch match = common::kept_match_named(name);
  match.score = std::pair{score1, score2};
  std::vector<common::KeptMatchEntry> entries = stored_matches();
  const auto same =
      std::find_if(entries.begin(), entries.end(),
                   [&](const common::KeptMatchEntry& entry) { return entry.path == name; });
  if (same != entries.end()) {
    // Two matches in one second: the first keeps its name.
    if (kept_as.empty()) return;
    entries.erase(same);
  }
  const std::string kept = text + common::final_score_line(score1, score2) + "\n";
  // A full store makes room by letting the oldest matches go.
  bool stored = page_.store(stored_match(name), kept);
  while (!stored && !entries.empty()) {
    page_.store(stored_match(entries.back().path), "");
    entries.pop_back();
    stored = page_.store(stored_match(name), kept);
  }
  if (!stored) return;
  kept_as = name;
  entries.insert(entries.begin(), {name, match.label()});
  while (entries.size() > static_cast<std::size_t>(common::kMatchesKept)) {
    page_.store(stored_match(entries.back().path), "");
    entries.pop_back();
  }
  std::string list;
  for (const common::KeptMatchEntry& entry : entries)
    list += entry.path + "\t" + entry.label + "\n";
  page_.store(kStoredMatches, list);
  menu_model_->set_matches(std::move(entries));
}

std::optional<WebSession::Next> WebSession::next_for(const WayToPlay& way) {
  switch (way.kind) {
    case WayToPlay::Kind::Replay: {
      PageRequest request{PageRequest::Kind::Replay, way.replay_file,
                          page_.stored(stored_match(way.replay_file))};
      std::string refusal;
      if (request.text.empty()) {
        page_.set_status("the match " + way.replay_file + " is no longer kept");
        return std::nullopt;
      }
      std::optional<common::Script> script = page_replay_script(request, refusal);
      if (!script) {
        page_.set_status(refusal);
        return std::nullopt;
      }
      replay_text_ = std::move(request.text);
      return Next{std::move(script), way};
    }
    case WayToPlay::Kind::HostOnline:
    case WayToPlay::Kind::JoinOnline:
    case WayToPlay::Kind::WatchOnline: {
      // Through the relay, as the address opens a match of its own.
      const char* role = way.kind == WayToPlay::Kind::HostOnline   ? "host"
                         : way.kind == WayToPlay::Kind::JoinOnline ? "join"
                                                                   : "watch";
      std::string query = "?relay=" + query_value(way.relay) + "&" + role;
      if (!way.place.empty()) query += "=" + query_value(way.place);
      page_.open_address(query);
      return std::nullopt;
    }
    default:
      return Next{std::nullopt, way};
  }
}

class WebSession::PageRun final : public run::OneRun<Next> {
 public:
  // `next` stays where run::play_runs keeps it until this part is gone.
  PageRun(WebSession& session, const Next& next)
      : session_(session), page_(session.page_), next_(next) {}

  run::RunSettings settings() override {
    run::RunSettings run_settings;
    // A replay records too, once taken over (T).
    const SessionSettings& settings = session_.settings_;
    recording_.emplace(settings.recording_name ? settings.recording_name()
                                               : std::string("zepra-match.txt"));
    run_settings.recording = &recording_->out();
    if (settings.recording_header) {
      run_settings.recording_header = settings.recording_header(recording_->file_name());
    }
    if (settings.trace) run_settings.trace = &trace_text_;
    return run_settings;
  }

  services::Host& set_up(run::Run& run) override {
    SessionSettings& settings = session_.settings_;
    WebHost& host = host_.emplace(page_, settings.pace_percent, run);
    session_.host_ = &host;
    {
      const std::string cycles = next_.way.computer_cycles();
      host.set_pads(session_.pads_, cycles == "both" ? 3 : cycles.empty() ? 0 : cycles[0] - '0');
    }
    if (session_.menu_) {
      host.set_menu(*session_.menu_);
      host.set_key_map(session_.key_map_);
      // By touch, the menu button above the picture opens the menu.
      if (session_.first_run_)
        host.show_menu_hint(settings.touch ? "MENU: BUTTON ABOVE" : "ESC: MENU");
      // Who is who below the picture, as in the window: the computer's
      // cycles, or online this side's (a spectator types for no cycle).
      const WayToPlay::Kind kind = next_.way.kind;
      int yours = kind == WayToPlay::Kind::Demonstration     ? 0
                  : kind == WayToPlay::Kind::AgainstComputer ? next_.way.your_cycle
                                                             : -1;
      if (settings.online && settings.online_peer)
        yours = settings.online->watching ? -1 : settings.online->hosting ? 1 : 2;
      if (!next_.replay && yours >= 0) {
        const char* identity = common::identity_note(yours, session_.menu_model_->settings().keys);
        // By touch the page's buttons steer whichever side is yours.
        if (settings.touch && yours > 0) identity = yours == 1 ? "YOU: LEFT" : "YOU: RIGHT";
        host.show_identity(identity);
      }
    }
    // The match is kept as soon as it is over, should the page be closed
    // at the question that follows; the run's end keeps the rest.
    if (session_.menu_) {
      host.on_match_over([this, &run](const std::string& recording) {
        if (next_.replay && !host_->taken_over()) return;
        session_.keep_match(next_.replay ? WayToPlay{} : next_.way, recording,
                            run.state().scores.player1, run.state().scores.player2, kept_as_);
      });
    }
    session_.first_run_ = false;
    session_.last_was_replay_ = next_.replay.has_value();
    // The computer plays as it does in the window: after the page's own
    // keys, player 1's first.
    const auto add_computer = [&](std::string_view cycles, std::string_view level) {
      common::ComputerPlayers computer = common::computer_players(cycles, level, run.state());
      for (std::unique_ptr<keys::KeySource>& source : computer.sources) {
        run.add_player(std::move(source));
      }
      run.describe_players(computer.title, computer.attract_mode);
      return computer.title;
    };
    if (next_.replay) {
      page_replay_ = page_replay_of(*next_.replay);
      player_.emplace(page_replay_->script, outputs_);
      host.replay_from(*player_, page_replay_->script.name);
      // One silent run maps the rounds for the timeline and the seeking
      // keys. A long one takes a while: the browser has its turn now and
      // then.
      index_ = common::index_replay(page_replay_->script, [this] { page_.sleep(0); });
      host.seek_in(*index_);
      host.share_replay_as(next_.replay->name, session_.replay_text_);
      session_.replay_name_ = next_.replay->name;
      host.record_once_taken_over(*recording_);
      run.hold_recording();
      // T hands one cycle to the computer (?computer=1 or 2) from that moment.
      if (settings.computer == "1" || settings.computer == "2") {
        add_computer(settings.computer, settings.level);
      }
      run.hold_players();
    } else if (settings.online && settings.online_peer) {
      host.record_to(*recording_);
      run.go_online(settings.online_peer(*settings.online));
      // One match: a code is the relay's for one match only.
      settings.online.reset();
    } else {
      host.record_to(*recording_);
      const std::string title = add_computer(next_.way.computer_cycles(), next_.way.level);
      if (!title.empty()) {
        page_.set_status(title + " - recording this match: Save recording keeps it");
      }
      if (!settings.online_refusal.empty()) {
        page_.set_status(std::exchange(settings.online_refusal, std::string()));
      }
    }
    return host;
  }

  // A replay seeking back (or far ahead) runs again from the start or from
  // a checkpoint, on a new machine and with a new player (resumed at the
  // checkpoint's place), silently up to the place wanted.
  void again(run::Run& run, const common::RunAgainTo& target) override {
    player_.emplace(page_replay_->script, outputs_);
    if (target.from != nullptr) player_->resume_at(target.from->player);
    host_->replay_started_again(*player_);
    run.run_silently_to(target.target);
    if (target.take_over) {
      run.record_from_next_start();
      host_->take_over_at_landing();
    }
  }

  // The end as every host takes it: the recording and the trace are whole.
  int close(run::Run&, const common::RunEnd& end) override {
    page_.set_timeline({}, -1.0, {});
    // A replay not taken over recorded nothing of its own.
    if (next_.replay && !host_->taken_over()) recording_.reset();
    if (next_.replay && host_->taken_over()) session_.last_was_replay_ = false;
    if (recording_) {
      session_.last_recording_ = recording_->text();
      session_.last_recording_name_ = recording_->file_name();
    }
    if (session_.settings_.trace) page_.append_trace(trace_text_.text());
    return end.exit_status;
  }

  // The last screen, and what the page asked for meanwhile or asks for
  // there.
  std::optional<Next> next(run::Run& run, const common::RunEnd& end) override {
    WebHost& host = *host_;
    host.program_ended(run.machine());
    session_.host_ = nullptr;
    session_.last_picture_ = host.last_picture();
    // A live match that got past the title is kept for "Replay a match".
    if (session_.menu_ && recording_ && (!next_.replay || host.taken_over()) &&
        run.state().rounds_started > 0) {
      session_.keep_match(next_.replay ? WayToPlay{} : next_.way, recording_->text(),
                          run.state().scores.player1, run.state().scores.player2, kept_as_);
    }
    std::optional<Next> asked;
    if (std::optional<common::Script> dropped = host.take_replay()) {
      session_.replay_text_ = host.take_replay_text();
      asked = Next{std::move(dropped), {}};
    } else if (host.chosen_way()) {
      asked = session_.next_for(*host.chosen_way());
    }
    if (!asked) {
      std::string message = end.error_line;
      if (message.empty() && next_.replay && !host.taken_over()) {
        message = "The replay of " + next_.replay->name + " has ended.";
        if (page_replay_->skipped > 0) {
          message += " (" + std::to_string(page_replay_->skipped) +
                     " shot and dump lines were left out: the page writes no files.)";
        }
      }
      session_.last_message_ = message;
      page_.game_over(message);
    }
    const bool menu = host.menu_at_end();
    // The host goes before the page lingers.
    host_.reset();
    return session_.after_run(std::move(asked), menu);
  }

 private:
  WebSession& session_;
  Page& page_;
  const Next& next_;
  common::StringTextOut trace_text_;
  std::optional<LiveRecording> recording_;
  std::optional<WebHost> host_;
  std::optional<PageReplay> page_replay_;
  NoOutputs outputs_;
  std::optional<common::ScriptPlayer> player_;
  // The name this run's match is kept under, once it is.
  std::string kept_as_;
  std::optional<common::ReplayIndex> index_;
};

std::optional<WebSession::Next> WebSession::menu_after_end() {
  std::optional<Next> next;
  const common::MenuOutcome outcome = menu_->hold(last_picture_, [&](PageRequest request) {
    // What the page asks meanwhile is served as after the end.
    if (request.kind == PageRequest::Kind::PlayAgain) {
      next = Next{};
      return true;
    }
    if (request.kind == PageRequest::Kind::Replay) {
      std::string refusal;
      if (std::optional<common::Script> replay = page_replay_script(request, refusal)) {
        replay_text_ = std::move(request.text);
        next = Next{std::move(replay), {}};
        return true;
      }
      page_.set_status(refusal);
    }
    return false;
  });
  if (outcome.kind == common::MenuOutcome::Kind::Play) next = next_for(outcome.way);
  // Back at the end: the offer to play again stands again.
  if (!next) page_.game_over(last_message_);
  return next;
}

std::optional<WebSession::Next> WebSession::serve_requests() {
  while (std::optional<PageRequest> request = page_.next_request()) {
    switch (request->kind) {
      case PageRequest::Kind::PlayAgain:
        return Next{};
      case PageRequest::Kind::OpenMenu:
        if (menu_) {
          if (std::optional<Next> next = menu_after_end()) return next;
        }
        break;
      case PageRequest::Kind::Seek:
      case PageRequest::Kind::MenuPoint:
      case PageRequest::Kind::MenuPick:
      case PageRequest::Kind::PadButton:
        // Only while a replay plays, or the menu is open.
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
          return Next{std::move(replay), {}};
        }
        page_.set_status(refusal);
        break;
      }
    }
  }
  return std::nullopt;
}

WebSession::Next WebSession::wait_for_next() {
  for (;;) {
    if (std::optional<Next> next = serve_requests()) return std::move(*next);
    // Keys at the end go nowhere but Esc, which opens the menu; the page's
    // button (or Enter, which the page turns into that button) starts again.
    while (std::optional<PageKey> key = page_.next_key()) {
      if (menu_ && key->key == "Escape" && !key->repeat) {
        if (std::optional<Next> next = menu_after_end()) return std::move(*next);
      }
    }
    page_.sleep(kEndedSleepNs);
  }
}

void WebSession::run(std::optional<int> runs) {
  runs_allowed_ = runs;
  runs_ended_ = 0;
  if (runs && *runs <= 0) {
    serve_requests();
    return;
  }
  run::play_runs<Next>(Next{std::nullopt, way_of_address(settings_.computer, settings_.level)},
                       [this](const Next& next) -> std::unique_ptr<run::OneRun<Next>> {
                         return std::make_unique<PageRun>(*this, next);
                       });
}

std::optional<WebSession::Next> WebSession::after_run(std::optional<Next> asked, bool menu) {
  if (!asked && menu && menu_) asked = menu_after_end();
  ++runs_ended_;
  if (runs_allowed_ && runs_ended_ >= *runs_allowed_) {
    serve_requests();
    return std::nullopt;
  }
  if (asked) return asked;
  return wait_for_next();
}

}  // namespace hosts::web
