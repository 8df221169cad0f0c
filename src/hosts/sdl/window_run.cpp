// The window run: checks a replay script and opens the trace and the
// recording before anything shows, sets up SDL (window, sound, stop
// signals), runs the game on a machine whose host is the window and ends
// the run the way every host does (hosts/common/run_end.hpp). The only
// place that starts and stops SDL.
#include "hosts/sdl/window_run.hpp"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/desktop_settings.hpp"
#include "hosts/common/file_clash.hpp"
#include "hosts/common/kept_matches.hpp"
#include "hosts/common/key_map.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/players_from_options.hpp"
#include "hosts/common/recording_header.hpp"
#include "hosts/common/replay_index.hpp"
#include "hosts/common/replay_seek.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/sdl/game_window.hpp"
#include "hosts/sdl/menu_choices.hpp"
#include "hosts/sdl/pad_input.hpp"
#include "hosts/sdl/quiet_stderr.hpp"
#include "hosts/sdl/speaker_audio.hpp"
#include "hosts/sdl/stop_signals.hpp"
#include "hosts/sdl/window_host.hpp"
#include "hosts/sdl/x11_errors.hpp"
#ifdef ZEPRA_TEST_HOOKS
#include "hosts/sdl/test_pad.hpp"
#endif
#include "online/settings.hpp"
#include "program_identity.hpp"
#include "run/cast.hpp"
#include "run/run.hpp"
#include "run/run_files.hpp"
#include "run/runs.hpp"
#include "services/exit_status.hpp"

namespace hosts::sdl {

namespace {

// SDL_Quit when the run is over, whichever way it leaves; the signal
// watcher lets go of SDL first.
class SdlSession {
 public:
  explicit SdlSession(StopSignals& stop_signals) : stop_signals_(stop_signals) {}
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession() {
    stop_signals_.stop_waking_sdl();
    SDL_Quit();
  }

 private:
  StopSignals& stop_signals_;
};

// A GPU shows itself on Linux as a DRM render node.
bool has_gpu_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void say(const std::string& message) {
  std::cerr << common::program_message(message) << '\n';
}

// With no display at all SDL falls back to drivers that show nothing; the
// game must not run on in a window nobody can see, unless one was asked for
// by name (SDL_VIDEODRIVER), as a test might.
bool window_is_invisible() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return true;
  const std::string name(driver);
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

std::string no_window_message(const std::string& reason) {
  return "cannot open a window (" + reason + "); use --headless SCRIPT to run without a display";
}

std::string file_name_of(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.empty() ? path : name;
}

// What is checked before anything shows: the replay's script, and the
// trace and recording files. Both files are made ready before the window
// opens, so that an unwritable one is refused first; neither replaces an
// older file unless the run starts (the trace not before it is whole).
struct Preparation {
  std::optional<common::Script> replay_script;
  // The replay's map for seeking, and where --from opens it.
  std::optional<common::ReplayIndex> replay_index;
  std::optional<common::SeekTarget> replay_start;
  std::optional<common::PendingFile> trace_output;
  std::optional<common::LiveFile> record_output;

  // Nothing ready: a way to play the menu chose starts from here.
  void clear() {
    replay_script.reset();
    replay_index.reset();
    replay_start.reset();
    trace_output.reset();
    record_output.reset();
  }
  // The run never started: an older file stays as it was.
  void abandon() {
    if (trace_output) trace_output->abandon();
    if (record_output) record_output->abandon();
  }
};

// The replay's script, read and checked whole; says why not.
bool load_replay(const WindowOptions& options, Preparation& ready) {
  if (!options.replay_file) return true;
  try {
    ready.replay_script = common::load_script_file(*options.replay_file, common::ScriptUse::Replay);
  } catch (const common::ScriptLoadError& error) {
    std::cerr << error.what() << '\n';
    return false;
  }
  // One silent run maps the rounds for the timeline and the seeking keys.
  ready.replay_index = common::index_replay(*ready.replay_script);
  if (options.replay_from_round) {
    std::string why_not;
    ready.replay_start =
        common::target_for_round(*ready.replay_index, *options.replay_from_round, why_not);
    if (!ready.replay_start) {
      say("--from " + std::to_string(*options.replay_from_round) + ": " + why_not);
      return false;
    }
  }
  return true;
}

// No two of the files named are one file; says which if they are.
bool files_are_distinct(const WindowOptions& options) {
  std::vector<common::NamedFile> named;
  if (options.replay_file) named.push_back({"--replay", *options.replay_file});
  if (options.trace_file) named.push_back({"--trace", *options.trace_file});
  if (options.record_file) named.push_back({"--record", *options.record_file});
  const std::string clash = common::first_clash(common::identify_all(named));
  if (clash.empty()) return true;
  say(clash);
  return false;
}

// The trace and the recording made ready to be written; says why not.
bool ready_outputs(const WindowOptions& options, Preparation& ready) {
  const char* option = "--trace";
  try {
    if (options.trace_file) ready.trace_output.emplace(*options.trace_file);
    option = "--record";
    if (options.record_file) ready.record_output.emplace(*options.record_file);
  } catch (const common::OutputError& error) {
    say(std::string(option) + ": " + error.what());
    ready.abandon();
    return false;
  }
  return true;
}

// Refuses, saying why, everything that can be refused before a window shows.
bool prepare(const WindowOptions& options, Preparation& ready) {
  return load_replay(options, ready) && files_are_distinct(options) &&
         ready_outputs(options, ready);
}

// How SDL should behave, set before it starts (and before it starts any
// thread).
void set_sdl_hints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, app::kTitle);
  // A windowed game should not switch the desktop's compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Without a GPU, OpenGL is drawn on the CPU by a software rasteriser that
  // costs several times the CPU and memory of SDL's own software path, which
  // is plenty for a 320x200 picture. (SDL_RENDER_DRIVER still chooses.)
  if (!has_gpu_render_node()) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
}

// Starts SDL's video, keeping its chatter about missing displays off the
// terminal; says why not in `why_not`.
bool start_video(std::string& why_not) {
  QuietStandardError quiet;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
  why_not = SDL_GetError();
  return false;
}

// The window as the options shape it, or null with the reason in `why_not`.
std::unique_ptr<GameWindow> open_window(const WindowOptions& options, std::string& why_not) {
  if (window_is_invisible()) {
    why_not = "no display found";
    return nullptr;
  }
  WindowSettings settings;
  settings.shape = {options.square_pixels, options.integer_scale};
  settings.scale = options.scale;
  settings.fullscreen = options.fullscreen;
  settings.filter = options.filter == "sharp"     ? WindowSettings::Filter::Sharp
                    : options.filter == "nearest" ? WindowSettings::Filter::Nearest
                                                  : WindowSettings::Filter::ByRenderer;
  if (options.window_size) {
    settings.size = common::WindowSize{options.window_size->first, options.window_size->second};
  }
  return GameWindow::open(settings, why_not);
}

// Opens the sound when the host asks; a missing device is said once.
std::function<std::unique_ptr<SpeakerAudio>()> sound_opener(int pace_percent, int volume) {
  return [pace_percent, volume] {
    std::string why_none;
    std::unique_ptr<SpeakerAudio> audio = SpeakerAudio::open(pace_percent, volume, why_none);
    if (!audio) say("no audio device (" + why_none + "); playing without sound");
    return audio;
  };
}

// A live run's recording, said in the title; a write that fails is said at
// once, on standard error and in the title, while the match goes on: the
// player may want to stop and free the disk.
void record_into(run::Run& run, const std::string& path, common::LiveFile& file, WindowHost& host) {
  common::FileStream& stream = file.stream();
  host.record_to(file_name_of(path));
  run.recorder()->report_failure_to([&host, &stream, path] {
    const std::string why = std::strerror(stream.error());
    say("cannot write recording " + path + ": " + why + "; the match goes on, unrecorded");
    host.recording_failed(why);
  });
}

// A match kept in the matches folder, recorded quietly as it is played.
struct KeptMatchFile {
  std::string path;
  common::LiveFile file;
  common::StreamTextOut out;

  explicit KeptMatchFile(const std::string& where) : path(where), file(where), out(file.stream()) {}
};

// Who plays, as a kept match's name says it; empty when the run is not
// kept: a recording named by --record, a replay, a demonstration.
std::string kept_match_players(const WindowOptions& options) {
  if (options.record_file || options.replay_file || options.computer == "both") return {};
  if (options.host_place) return "online host";
  if (options.join_place) return "online join";
  if (options.watch_code) return "online watch";
  if (!options.bots.empty()) return "bots";
  if (options.computer == "2") return "you vs computer " + options.level;
  if (options.computer == "1") return "computer " + options.level + " vs you";
  return "two players";
}

// The file for a match between `players` in the matches folder, started
// afresh; nullptr (said) when it cannot be.
std::unique_ptr<KeptMatchFile> keep_match(const std::string& players) {
  const std::string folder = common::matches_folder(std::getenv);
  if (folder.empty() || players.empty()) return nullptr;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string path = folder + "/" + common::kept_match_name(local, players);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Two matches in one second: the first keeps its name, the second is not kept.
  if (std::filesystem::exists(path, error)) return nullptr;
  try {
    auto kept = std::make_unique<KeptMatchFile>(path);
    kept->file.start();
    return kept;
  } catch (const common::OutputError& failure) {
    say(std::string(failure.what()) + " (this match is not kept)");
    return nullptr;
  }
}

// The kept match's end, once the run has ended its recording: its final
// score, and only the newest matches left in the folder. A match that never
// got past the title is not kept at all.
void finish_kept_match(KeptMatchFile& kept, const game::GameState& state) {
  common::FileStream& stream = kept.file.stream();
  stream << common::final_score_line(state.scores.player1, state.scores.player2) << '\n';
  const int error = stream.close();
  std::error_code ignored;
  if (state.rounds_started == 0) {
    std::filesystem::remove(kept.path, ignored);
  } else if (error != 0) {
    say("cannot keep this match in " + kept.path + ": " + std::strerror(error));
  }
  common::prune_kept_matches(std::filesystem::path(kept.path).parent_path().string());
}

// The gamepads, for `host` to read; against the computer the first pad is
// the person's cycle. Says so when SDL cannot offer them.
void use_pads(const WindowOptions& options, std::optional<PadInput>& pads, WindowHost& host) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    say(std::string("gamepads cannot be used (") + SDL_GetError() + ")");
    return;
  }
  const int computer_cycle = options.computer == "1"      ? 1
                             : options.computer == "2"    ? 2
                             : options.computer == "both" ? 3
                                                          : 0;
  pads.emplace(common::PadMap::built(options.pad_overrides), computer_cycle);
  host.set_pads(*pads);
}

// What the runs in the one window share: the window, the signals, the menu
// (its settings change the options the next run starts from), and the
// first run's preparation and peer, made before the window opened.
struct WindowRuns {
  GameWindow& window;
  const StopSignals& stop_signals;
  common::MenuModel& menu;
  Preparation& ready;
  std::unique_ptr<run::Peer> first_peer;
};

// A way to play in the window: the options the run before left (with the
// menu's settings in them), and the way the menu chose there (none for the
// command line's own way, the first run).
struct WindowWay {
  WindowOptions base;
  std::optional<common::WayToPlay> chosen;
};

// The window's part in one run, from the first picture to the last screen.
class WindowRunPart final : public run::OneRun<WindowWay> {
 public:
  WindowRunPart(WindowOptions options, std::string opening_note, bool first,
                std::unique_ptr<run::Peer> peer, WindowRuns& runs)
      : options_(std::move(options)),
        opening_note_(std::move(opening_note)),
        first_(first),
        peer_(std::move(peer)),
        runs_(runs),
        ready_(runs.ready) {
    if (ready_.trace_output) trace_out_.emplace(ready_.trace_output->stream());
    if (ready_.record_output) record_out_.emplace(ready_.record_output->stream());
    // Every match played here is kept, unless --record names its file (or
    // it is a replay, or nobody plays).
    kept_ = keep_match(kept_match_players(options_));
  }

  run::RunSettings settings() override {
    run::RunSettings settings;
    settings.trace = trace_out_ ? &*trace_out_ : nullptr;
    settings.recording = record_out_ ? &*record_out_ : nullptr;
    if (record_out_) settings.recording_header = common::recording_header(*options_.record_file);
    if (kept_) {
      settings.recording = &kept_->out;
      settings.recording_header = common::recording_header(kept_->path);
    }
    return settings;
  }

  services::Host& set_up(run::Run& run) override {
    SDL_StartTextInput();
    WindowHost& host =
        host_.emplace(runs_.window, nullptr, runs_.stop_signals, options_.pace_percent, run);
    host.set_key_map(common::KeyMap::built(options_.keys, options_.key_overrides));
    host.show_menu_hint(first_);
    host.show_identity(identity_line(options_));
    host.show_waiting_address(waiting_address_line(options_));
    if (!opening_note_.empty()) host.show_opening_note(opening_note_);
    host.set_menu(runs_.menu, [this, &host](const common::MenuOutcome& outcome) {
      keep_menu_choice(options_.settings_file, outcome, runs_.menu.settings());
      if (outcome.kind != common::MenuOutcome::Kind::SettingsChanged) return;
      apply_menu_settings(runs_.menu.settings(), options_);
      // The keys take effect at once; the sound and the picture's shape
      // with the next way to play.
      host.set_key_map(common::KeyMap::built(options_.keys, options_.key_overrides));
    });
    host.set_focus_pause(options_.focus_pause);
    if (options_.pads) use_pads(options_, pads_, host);
#ifdef ZEPRA_TEST_HOOKS
    test_pad_ = TestPad::from_environment();
    if (test_pad_) host.set_loop_hook([this] { test_pad_->poll(); });
#endif
    if (!options_.mute) {
      host.open_sound_after_first_picture(sound_opener(options_.pace_percent, options_.volume));
    }
    if (ready_.replay_script) {
      player_.emplace(*ready_.replay_script, outputs_);
      host.replay_from(*player_, file_name_of(*options_.replay_file));
      host.seek_in(*ready_.replay_index);
      // With --record, a replay records only once taken over (T): from a
      // new start of the run that lands where T was pressed; and the
      // computer (--computer 1 or 2) plays its cycle only from then.
      run.hold_recording();
      run.hold_players();
      if (ready_.replay_start) {
        if (const common::ReplayCheckpoint* from = run.open_at(*ready_.replay_start)) {
          player_->resume_at(from->player);
        }
      }
    }
    if (record_out_) record_into(run, *options_.record_file, *ready_.record_output, host);

    // Bots never hold the window up: a slow one misses steps, a failed one
    // is named in the title while its cycle runs on.
    run::add_players(
        run, {options_.computer, options_.level, options_.bots, options_.bot_timeout_ms, {}},
        bots::BotPace::NeverWait, std::cerr);
    // Online, the window's keys go to the session, which holds each call
    // until both sides' keys for it are known and then types them.
    if (peer_) run.go_online(std::move(peer_));
    return host;
  }

  // A replay seeking back (or far ahead) runs again from the start or from
  // a checkpoint, on a new machine and with a new player (resumed at the
  // checkpoint's place), silently up to the place wanted.
  void again(run::Run& run, const common::RunAgainTo& target) override {
    player_.emplace(*ready_.replay_script, outputs_);
    if (target.from != nullptr) player_->resume_at(target.from->player);
    host_->replay_started_again(*player_);
    run.run_silently_to(target.target);
    if (target.take_over) {
      run.record_from_next_start();
      host_->take_over_at_landing();
    }
  }

  int close(run::Run& run, const common::RunEnd& end) override {
    // An online session that ended early says why beside its last picture.
    if ((options_.host_place || options_.join_place || options_.watch_code) &&
        !end.error_line.empty() && !host_->chosen_way()) {
      const std::size_t said = end.error_line.find(": ");
      host_->show_end_reason(said == std::string::npos ? end.error_line
                                                       : end.error_line.substr(said + 2));
    }
    const int status = run::close_run(
        run, end,
        {kept_ ? kept_->path : options_.record_file.value_or(""),
         ready_.trace_output ? &*ready_.trace_output : nullptr, options_.trace_file.value_or("")},
        std::cerr);
    if (kept_) finish_kept_match(*kept_, run.state());
    return status;
  }

  std::optional<WindowWay> next(run::Run& run, const common::RunEnd&) override {
    // Everything is written before the last screen lingers.
    host_->program_ended(run.machine());
    const std::optional<common::WayToPlay> chosen = host_->chosen_way();
    // The host goes before the run it hosted (its waker watches the peer's
    // link).
    host_.reset();
    if (!chosen) return std::nullopt;
    return WindowWay{options_, *chosen};
  }

 private:
  WindowOptions options_;
  std::string opening_note_;  // why the way asked for is not what plays
  bool first_;                // the first run: the note says "Esc: menu"
  std::unique_ptr<run::Peer> peer_;
  WindowRuns& runs_;
  Preparation& ready_;
  std::optional<common::StreamTextOut> trace_out_;
  std::optional<common::StreamTextOut> record_out_;
  std::unique_ptr<KeptMatchFile> kept_;
  std::optional<WindowHost> host_;
  std::optional<PadInput> pads_;
#ifdef ZEPRA_TEST_HOOKS
  std::unique_ptr<TestPad> test_pad_;
#endif
  // A replay has no shot or dump (they are refused before the run), so
  // nothing is ever written here.
  common::MemorySink outputs_;
  std::optional<common::ScriptPlayer> player_;
};

// The online session a way to play asks for, made into `peer` before its
// run starts; says why not in `why_not` (a port already taken, a name not
// found).
void start_online_session(const WindowOptions& options, std::unique_ptr<run::Peer>& peer,
                          std::string& why_not) {
  std::string error;
  if (auto settings = online::settings_from(
          options.host_place, options.join_place, options.watch_code, options.relay_url,
          options.online_timeout_seconds, false, app::kVersion, error)) {
    try {
      peer = run::online_peer(*settings);
    } catch (const online::SessionError& failure) {
      why_not = failure.what();
    }
  } else if (!error.empty()) {
    why_not = error;
  }
}

// The window's part for `way`: the command line's own for the first run;
// for a way the menu chose, its replay read or its session started first,
// and two people at the keyboard when that cannot be.
std::unique_ptr<run::OneRun<WindowWay>> start_in_window(const WindowWay& way, WindowRuns& runs) {
  std::vector<common::KeptMatchEntry> entries;
  for (const common::KeptMatch& match :
       common::list_kept_matches(common::matches_folder(std::getenv))) {
    entries.push_back({match.path, match.label()});
  }
  runs.menu.set_matches(std::move(entries));
  if (!way.chosen) {
    return std::make_unique<WindowRunPart>(way.base, std::string(), true,
                                           std::move(runs.first_peer), runs);
  }
  runs.ready.clear();
  WindowOptions options = options_for_way(way.base, *way.chosen);
  std::unique_ptr<run::Peer> peer;
  std::string why_not;
  if (options.replay_file && !load_replay(options, runs.ready)) {
    why_not = "cannot replay " + file_name_of(*options.replay_file);
  } else if (options.host_place || options.join_place || options.watch_code) {
    start_online_session(options, peer, why_not);
  }
  std::string note;
  if (!why_not.empty()) {
    // Said on the terminal in full, and in the window until a key; two
    // people at the keyboard meanwhile.
    say(why_not);
    note = "NOT PLAYED: " + why_not;
    runs.ready.clear();
    options = options_for_way(way.base, common::WayToPlay{});
  }
  runs.window.set_shape({options.square_pixels, options.integer_scale});
  return std::make_unique<WindowRunPart>(std::move(options), std::move(note), false,
                                         std::move(peer), runs);
}

// The relay the settings file at `path` names, or "" (the file's problems
// were said when it was first read).
std::string relay_in_settings(const std::string& path) {
  if (path.empty()) return {};
  std::vector<common::SettingsLineProblem> problems;
  return common::read_desktop_settings(common::load_settings_file(path).document, problems)
      .relay_url.value_or("");
}

// Runs after runs in the one window, as long as the menu chooses another
// way to play; returns the last run's exit status.
int play_runs(const WindowOptions& first_options, GameWindow& window,
              const StopSignals& stop_signals, Preparation& ready,
              std::unique_ptr<run::Peer> peer) {
  const common::WayToPlay remembered =
      first_options.settings_file.empty()
          ? common::WayToPlay{}
          : common::remembered_way(
                common::load_settings_file(first_options.settings_file).document);
  common::MenuOffer offer;
  offer.cycle_keys = cycle_keys_text(first_options.keys);
  offer.can_watch = true;
  // The relay a match code goes through: the one this run was given, else
  // the settings file's.
  offer.relay_url =
      first_options.relay_url.value_or(relay_in_settings(first_options.settings_file));
  // The menu opens on the way this run plays, or, for a plain start, on the
  // way chosen last time.
  const common::WayToPlay asked = way_of(first_options);
  common::MenuModel menu(offer,
                         asked.kind == common::WayToPlay::Kind::TwoPlayers ? remembered : asked,
                         menu_settings_of(first_options));
  WindowRuns runs{window, stop_signals, menu, ready, std::move(peer)};
  try {
    return run::play_runs<WindowWay>(
        WindowWay{first_options, std::nullopt},
        [&runs](const WindowWay& way) { return start_in_window(way, runs); });
  } catch (const common::BotStartError& error) {
    say(error.what());
    return bots::kBotFailureStatus;
  }
}

}  // namespace

int run_window(const WindowOptions& options) {
  Preparation ready;
  if (!prepare(options, ready)) return services::kExitUsage;
  // A port already taken is refused before any window shows.
  std::unique_ptr<run::Peer> peer;
  std::string online_error;
  if (auto settings = online::settings_from(
          options.host_place, options.join_place, options.watch_code, options.relay_url,
          options.online_timeout_seconds, false, app::kVersion, online_error)) {
    try {
      peer = run::online_peer(*settings);
    } catch (const online::SessionError& error) {
      say(error.what());
      ready.abandon();
      return services::kExitFailure;
    }
  }
  // Before SDL starts any thread, so that every thread has the signals blocked.
  StopSignals stop_signals;
  set_sdl_hints();
  // Before SDL opens its X connections, so that SDL keeps ours as the one
  // it hands errors on to.
  tolerate_messages_to_gone_windows();
  std::string why_not;
  const bool video_started = start_video(why_not);
  SdlSession session(stop_signals);
  std::unique_ptr<GameWindow> window = video_started ? open_window(options, why_not) : nullptr;
  if (!window) {
    say(no_window_message(why_not));
    ready.abandon();
    return services::kExitFailure;
  }
  if (ready.record_output) ready.record_output->start();
  return play_runs(options, *window, stop_signals, ready, std::move(peer));
}

int list_pads() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
    say(std::string("cannot look for gamepads: ") + SDL_GetError());
    return services::kExitFailure;
  }
#ifdef ZEPRA_TEST_HOOKS
  std::unique_ptr<TestPad> test_pad = TestPad::from_environment();
  if (test_pad) test_pad->poll();
#endif
  SDL_PumpEvents();
  const std::string pads = describe_connected_pads();
  std::cout << (pads.empty() ? std::string("no gamepads connected\n") : pads);
#ifdef ZEPRA_TEST_HOOKS
  // The virtual pad goes before SDL does.
  if (test_pad) test_pad.reset();
#endif
  SDL_Quit();
  return services::kExitSuccess;
}

}  // namespace hosts::sdl
