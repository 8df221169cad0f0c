// The window run: sets up SDL (window, sound, stop signals), runs the game
// on a machine whose host is the window, and turns the end of the program
// into the exit status. The only place that starts and stops SDL.
#include "hosts/sdl/window_run.hpp"

#include <SDL.h>

#include <iostream>
#include <memory>
#include <string>

#include "game/game.hpp"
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

}  // namespace

int run_window(const app::AppOptions& options) {
  if (options.record_file || options.replay_file) {
    say("--record and --replay are not available in the window yet; replay a script with "
        "--headless SCRIPT");
    return kUsageStatus;
  }
  // Before SDL starts any thread, so that every thread has the signals blocked.
  StopSignals stop_signals;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, app::kTitle);
  // A windowed game should not switch the desktop's compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  bool video_started = false;
  {
    QuietStandardError quiet;
    video_started = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  SdlSession session(stop_signals);
  if (!video_started) {
    say(no_window_message(SDL_GetError()));
    return kNoWindowStatus;
  }
  if (window_is_invisible()) {
    say(no_window_message("no display found"));
    return kNoWindowStatus;
  }

  WindowSettings settings;
  settings.shape = {options.square_pixels, options.integer_scale};
  settings.scale = options.scale;
  settings.fullscreen = options.fullscreen;
  std::string why_not;
  std::unique_ptr<GameWindow> window = GameWindow::open(settings, why_not);
  if (!window) {
    say(no_window_message(why_not));
    return kNoWindowStatus;
  }
  SDL_StartTextInput();

  std::unique_ptr<SpeakerAudio> audio;
  if (!options.mute) {
    audio = SpeakerAudio::open(options.pace_percent, why_not);
    if (!audio) say("no audio device (" + why_not + "); playing without sound");
  }

  WindowHost host(*window, audio.get(), stop_signals, options.pace_percent);
  services::Machine machine(host);
  game::GameState state;
  services::ProgramEnd end;
  try {
    game::run_game(machine, state);
  } catch (const services::ProgramEnd& ending) {
    end = ending;
  }
  if (end.reason == services::ProgramEnd::Reason::ServiceFailure) say(end.message);
  host.program_ended(machine);
  return end.exit_status;
}

}  // namespace hosts::sdl
