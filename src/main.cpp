// The program entry: reads the command line, picks the host that runs the
// game (a headless script run or the window) and returns its exit status.
// Options and their errors are handled here; the game itself takes none.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>

#include "app_options.hpp"
#include "hosts/common/pace_range.hpp"
#include "hosts/headless/headless_run.hpp"
#include "services/exit_status.hpp"
#ifdef ZEPRA_HAVE_WINDOW
#include "hosts/sdl/window_run.hpp"
#endif

namespace {

using services::kExitFailure;
using services::kExitUsage;

const char* const kKeysHelp =
    "Keys in play (CapsLock and NumLock must be on):\n"
    "  Player 1: W up, Z down, A left, D right, Q slower, E faster\n"
    "  Player 2: 8 up, 2 down, 4 left, 6 right, 7 slower, 9 faster\n"
    "            (top-row digits or the keypad with NumLock on)\n"
    "  R  new match      B  quit at once\n"
    "  Ctrl+Break (or Ctrl+ScrollLock)  the break key\n"
    "Window: Alt+Enter or F11 fullscreen, F12 screenshot (into the pictures folder),\n"
    "        close to quit; Esc ends a replay. A note shows while CapsLock or\n"
    "        NumLock is off.\n";

void add_options(CLI::App& cli, app::AppOptions& options) {
  cli.add_option("--headless", options.headless_script,
                 "Run without a window, typing keys from SCRIPT ('-' for standard input)")
      ->type_name("SCRIPT");
  cli.add_option("--trace", options.trace_file,
                 "Write every service call to FILE as JSON lines (headless or in the window)")
      ->type_name("FILE");
  cli.add_option("--final-dump", options.final_dump_file,
                 "Write the display state to FILE as JSON when the run ends (headless)")
      ->type_name("FILE");
  cli.add_option("--scale", options.scale, "Window size as a multiple of 320x240")
      ->check(CLI::Range(1, 16))
      ->type_name("N");
  cli.add_flag("--fullscreen", options.fullscreen, "Start in fullscreen");
  cli.add_flag("--integer-scale", options.integer_scale, "Scale by whole numbers only");
  cli.add_flag("--square-pixels", options.square_pixels,
               "Show square pixels (320x200) instead of the monitor's 4:3 shape");
  cli.add_flag("--mute", options.mute, "No sound");
  cli.add_option("--pace", options.pace_percent,
                 "Speed of the whole game in percent of normal (default 100)")
      ->check(CLI::Range(hosts::common::kSlowestPacePercent, hosts::common::kFastestPacePercent))
      ->type_name("PERCENT");
  cli.add_option("--record", options.record_file,
                 "Record the match to FILE as a key script (in the window or headless)")
      ->type_name("FILE");
  cli.add_option("--replay", options.replay_file,
                 "Play a recorded (or hand-written) key script FILE back in the window")
      ->type_name("FILE");
}

}  // namespace

int main(int argc, char** argv) {
  app::AppOptions options;
  CLI::App cli{std::string(app::kTitle) + ": a two-player light-cycle duel on one keyboard.",
               app::kProgramName};
  cli.footer(kKeysHelp);
  cli.set_version_flag("--version", std::string(app::kProgramName) + " " + app::kVersion);
  add_options(cli, options);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& request) {
    return cli.exit(request);
  } catch (const CLI::CallForVersion& request) {
    return cli.exit(request);
  } catch (const CLI::ParseError& error) {
    std::cerr << app::kProgramName << ": " << error.what() << " (try --help)\n";
    return kExitUsage;
  }

  if (options.headless_script) {
    if (options.replay_file) {
      std::cerr << app::kProgramName
                << ": --replay needs the window; --headless FILE runs a recording without one\n";
      return kExitUsage;
    }
    return hosts::headless::run_headless(options);
  }
  if (options.final_dump_file) {
    std::cerr << app::kProgramName << ": --final-dump works only with --headless\n";
    return kExitUsage;
  }
#ifdef ZEPRA_HAVE_WINDOW
  return hosts::sdl::run_window(options);
#else
  std::cerr << app::kProgramName
            << ": this build has no window; run a script with --headless SCRIPT\n";
  return kExitFailure;
#endif
}
