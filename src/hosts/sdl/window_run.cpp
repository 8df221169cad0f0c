// The window run: checks a replay script and opens the trace and the
// recording before anything shows, sets up SDL (window, sound, stop
// signals), runs the game on a machine whose host is the window, ends the
// recording where the run ended and turns the end of the program into the
// exit status. The only place that starts and stops SDL.
#include "hosts/sdl/window_run.hpp"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "game/game.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/recording_header.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/common/trace_writer.hpp"
#include "hosts/sdl/game_window.hpp"
#include "hosts/sdl/quiet_stderr.hpp"
#include "hosts/sdl/speaker_audio.hpp"
#include "hosts/sdl/stop_signals.hpp"
#include "hosts/sdl/window_host.hpp"
#include "services/machine.hpp"

namespace hosts::sdl {

namespace {

constexpr int kNoWindowStatus = 1;
constexpr int kUsageStatus = 2;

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
  std::cerr << app::kProgramName << ": " << message << '\n';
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

// An output file (trace, recording) that is checked before the window opens
// and started only once it has: a run that cannot open its window leaves no
// empty file behind and does not wipe one that was already there.
class PendingOutput {
 public:
  // Opens `path` for appending, which refuses an unwritable path early and
  // harms nothing; says why not on failure.
  bool check(const std::string& path, const char* what) {
    path_ = path;
    created_ = !std::filesystem::exists(path);
    file.open(path, std::ios::binary | std::ios::app);
    if (file.is_open()) return true;
    say(std::string("cannot write ") + what + " " + path + ": " + std::strerror(errno));
    return false;
  }
  // The window is open: the file starts afresh.
  void start() {
    if (!file.is_open()) return;
    file.close();
    file.open(path_, std::ios::binary | std::ios::trunc);
  }
  // The run never started: a file made by check() goes again.
  void abandon() {
    if (!file.is_open()) return;
    file.close();
    std::error_code ignored;
    if (created_) std::filesystem::remove(path_, ignored);
  }

  std::ofstream file;

 private:
  std::string path_;
  bool created_ = false;
};

}  // namespace

int run_window(const app::AppOptions& options) {
  if (options.record_file && options.replay_file) {
    say("--record and --replay cannot be used together");
    return kUsageStatus;
  }
  // Everything that can be refused is refused before a window shows.
  std::optional<common::Script> replay_script;
  if (options.replay_file) {
    try {
      replay_script = common::load_script_file(*options.replay_file);
    } catch (const common::ScriptLoadError& error) {
      std::cerr << error.what() << '\n';
      return kUsageStatus;
    }
  }
  PendingOutput trace_output;
  if (options.trace_file && !trace_output.check(*options.trace_file, "trace")) {
    return kUsageStatus;
  }
  PendingOutput record_output;
  if (options.record_file && !record_output.check(*options.record_file, "recording")) {
    trace_output.abandon();
    return kUsageStatus;
  }
  auto no_window = [&](const std::string& why) {
    say(no_window_message(why));
    trace_output.abandon();
    record_output.abandon();
    return kNoWindowStatus;
  };
  // Before SDL starts any thread, so that every thread has the signals blocked.
  StopSignals stop_signals;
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
  bool video_started = false;
  {
    QuietStandardError quiet;
    video_started = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  SdlSession session(stop_signals);
  if (!video_started) return no_window(SDL_GetError());
  if (window_is_invisible()) return no_window("no display found");

  WindowSettings settings;
  settings.shape = {options.square_pixels, options.integer_scale};
  settings.scale = options.scale;
  settings.fullscreen = options.fullscreen;
  std::string why_not;
  std::unique_ptr<GameWindow> window = GameWindow::open(settings, why_not);
  if (!window) return no_window(why_not);
  trace_output.start();
  record_output.start();
  std::ofstream& trace_file = trace_output.file;
  std::ofstream& record_file = record_output.file;
  SDL_StartTextInput();

  WindowHost host(*window, nullptr, stop_signals, options.pace_percent);
  if (!options.mute) {
    host.open_sound_after_first_picture([pace_percent = options.pace_percent] {
      std::string why_none;
      std::unique_ptr<SpeakerAudio> audio = SpeakerAudio::open(pace_percent, why_none);
      if (!audio) say("no audio device (" + why_none + "); playing without sound");
      return audio;
    });
  }
  // The replay's shots and dumps go where the script names them.
  common::FileSink outputs;
  std::optional<common::ScriptPlayer> player;
  if (replay_script) {
    player.emplace(*replay_script, outputs);
    host.replay_from(*player, file_name_of(*options.replay_file));
  }
  std::optional<common::ScriptRecorder> recorder;
  if (options.record_file) {
    recorder.emplace(record_file, common::recording_header(*options.record_file));
    host.record_to(*recorder, file_name_of(*options.record_file));
  }
  std::optional<common::TraceWriter> trace;
  if (options.trace_file) trace.emplace(trace_file);

  services::Machine machine(host, trace ? &*trace : nullptr);
  game::GameState state;
  services::ProgramEnd end;
  try {
    game::run_game(machine, state);
  } catch (const services::ProgramEnd& ending) {
    end = ending;
  }
  int status = end.exit_status;
  if (recorder) {
    if (host.stopped_by_host()) {
      recorder->run_stopped_by_host();
    } else {
      recorder->game_ended(machine.moments());
    }
    if (recorder->failed()) {
      say("cannot write recording " + *options.record_file + ": the recording is incomplete");
      status = kUsageStatus;
    }
  }
  if (trace) {
    trace->finish();
    trace_file.close();
    if (trace_file.fail()) {
      say("cannot write trace " + *options.trace_file + ": " + std::strerror(errno));
      status = kUsageStatus;
    }
  }
  if (end.reason == services::ProgramEnd::Reason::ServiceFailure) {
    say(end.message);
  } else if (!end.message.empty()) {
    // A replay's shot or dump that failed: the message names the line.
    std::cerr << end.message << '\n';
  }
  host.program_ended(machine);
  return status;
}

}  // namespace hosts::sdl
