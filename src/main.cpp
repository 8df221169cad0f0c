// The program entry: reads the command line, picks the host that runs the
// game (a headless script run or the window) and returns its exit status.
// Options and their errors are handled here; the game itself takes none.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "app_options.hpp"
#include "desktop_options.hpp"
#include "help_format.hpp"
#include "hosts/common/pace_range.hpp"
#include "hosts/headless/headless_run.hpp"
#include "online/settings.hpp"
#include "option_checks.hpp"
#include "services/exit_status.hpp"
#include "tournament/tournament.hpp"
#ifdef ZEPRA_HAVE_WINDOW
#include "hosts/sdl/window_run.hpp"
#endif

namespace {

using services::kExitFailure;
using services::kExitUsage;

// What CLI11 found that it did not expect, in our words: an option that
// nobody has, with the one that was perhaps meant, or a second file.
std::string not_expected(const CLI::App& cli, const CLI::ExtrasError& error) {
  // Needs the state a failed parse leaves behind, so it is called from the ExtrasError handler.
  // Options are looked for before files: with "b.txt --colour=2" left over, the message is about
  // --colour, though b.txt came first.
  for (const std::string& argument : cli.remaining()) {
    // A lone "-" is passed over here as a file name, and so falls through to the message about a
    // second file.
    if (!argument.starts_with("-") || argument == "-") continue;
    // "--colour=2" becomes "--colour"; with no '=' find() gives npos and substr() keeps the whole
    // argument.
    const std::string name = argument.substr(0, argument.find('='));
    const std::string meant = app::nearest_option(cli, name);
    return "unknown option " + name + (meant.empty() ? "" : "; did you mean " + meant + "?");
  }
  if (!cli.remaining().empty()) {
    // FILE has already taken one plain argument, so whatever is left is one too many. Only the
    // first is quoted, cut to 40 bytes to keep the message on a line.
    return "one file to play at most, not also '" + cli.remaining().front().substr(0, 40) + "'";
  }
  return error.what();
}

// "--mute=yes": a flag takes no value, and saying so beats CLI11's own words.
std::string flag_given_a_value(int argc, char** argv, const CLI::App& cli) {
  // Works on the raw arguments, before CLI11 has parsed them, and returns the first refusal or an
  // empty string when there is none. Starting at 1 skips the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // By convention everything behind "--" is a plain argument, even when it looks like an option.
    if (argument == "--") break;
    const std::size_t equals = argument.find('=');
    if (!argument.starts_with("--") || equals == std::string::npos) continue;
    // An unknown name gives a null pointer and is passed over, so that the parse itself reports it
    // and not_expected() can suggest a nearer one.
    const CLI::Option* option = cli.get_option_no_throw(argument.substr(0, equals));
    // An expected maximum of 0 marks a flag. "--mute=yes" is refused here, while "--scale=2" and
    // "--host=7531" pass because those options can take a value.
    if (option != nullptr && option->get_expected_max() == 0) {
      return argument.substr(0, equals) + " takes no value, not '" +
             argument.substr(equals + 1, 20) + "'";
    }
  }
  return {};
}

// Binds each option to a field of `options` by reference: the parse writes straight into it, so
// `options` has to outlive `cli`. The optional fields stay empty when their option is absent, and
// main's later checks rest on that. Checks here judge one value at a time; rules between options
// are left to main and its helpers.
void add_options(CLI::App& cli, app::AppOptions& options) {
  // A flag is given or not: "--mute=yes" or "--fullscreen=3" is refused.
  cli.option_defaults()->disable_flag_override();
  cli.add_option("--headless", options.headless_script,
                 "Run without a window, typing keys from SCRIPT ('-' for standard input)")
      ->type_name("SCRIPT");
  cli.add_option("--trace", options.trace_file,
                 "Write every service call to FILE as JSON lines (headless or in the window)")
      ->type_name("FILE");
  cli.add_option("--final-dump", options.final_dump_file,
                 "Write the display state to FILE as JSON when the run ends (headless)")
      ->type_name("FILE");
  cli.add_option("--out", options.out_folder,
                 "Folder the script's shots and dumps go into (headless; default: the current one)")
      ->type_name("DIR");
  cli.add_option("--scale", options.scale,
                 "Picture size: N times 320x240, N from 1 to 16 (the window adds a strip below it "
                 "for notes)")
      ->check(app::whole_number(1, 16))
      ->type_name("N");
  // The name behind the '!' stores false in the same field as the first name stores true, so one
  // option covers both and either value can be stated outright. The three flags below work the
  // same way.
  cli.add_flag("--fullscreen,!--windowed", options.fullscreen,
               "Start in fullscreen (--windowed: in a window)");
  cli.add_flag("--integer-scale,!--no-integer-scale", options.integer_scale,
               "Scale by whole numbers only");
  cli.add_flag("--square-pixels,!--no-square-pixels", options.square_pixels,
               "Show square pixels (320x200) instead of the monitor's 4:3 shape");
  cli.add_flag("--mute,!--no-mute", options.mute, "No sound (--no-mute: with sound)");
  // The limits come from the shared pace constants, but the help text spells the numbers out, so
  // the two have to be changed together.
  cli.add_option("--pace", options.pace_percent,
                 "Speed of the whole game in percent of normal, from 1 to 10000 (default 100)")
      ->check(
          app::whole_number(hosts::common::kSlowestPacePercent, hosts::common::kFastestPacePercent))
      ->type_name("PERCENT");
  cli.add_option("--record", options.record_file,
                 "Record the match to FILE as a key script (in the window or headless)")
      ->type_name("FILE");
  // The later checks compare this text exactly with "both", "1" and "2", so nothing but those
  // spellings may come out of the transform. Empty means that no computer player was asked for.
  cli.add_option("--computer", options.computer,
                 "The computer steers player 1's cycle, player 2's, or both (a demonstration "
                 "that runs until Esc, or B in play)")
      ->transform(app::one_of({"1", "2", "both"}))
      ->type_name("1|2|both");
  cli.add_option("--level", options.level,
                 "How well the computer plays: easy, normal (the default) or hard")
      ->transform(app::one_of({"easy", "normal", "hard"}))
      ->type_name("LEVEL");
  // Having no dashes in its name makes this a positional argument. It has a field apart from
  // --replay's so that main can tell when both were given; after that check main copies it into
  // replay_file.
  cli.add_option("FILE", options.recording_given,
                 "A recording or key script to play back in the window, as --replay FILE does")
      ->type_name("FILE");
  cli.add_option("--replay", options.replay_file,
                 "Play a recorded (or hand-written) key script FILE back in the window")
      ->type_name("FILE");
  // There is a lower limit of 1 but no upper one: how many rounds the recording holds is not known
  // while the command line is read.
  cli.add_option("--from", options.replay_from_round,
                 "With --replay: open the replay at round ROUND's start prompt (counted from 1 "
                 "over the whole recording)")
      ->check(app::whole_number(1, std::nullopt))
      ->type_name("ROUND");
  // expected(0, 1) makes the value optional, so a bare --host is accepted as well as "--host
  // 7531".
  cli.add_option("--host", options.host_place,
                 "Play online: wait for the other player on PORT (default 7531), on every "
                 "address or on ADDRESS; you steer cycle 1. With --relay: no PORT, the relay "
                 "gives the match a code to tell the other player")
      ->expected(0, 1)
      ->type_name("[[ADDRESS:]PORT]");
  cli.add_option("--join", options.join_place,
                 "Play online: join the player waiting at HOST (port 7531 unless given); you "
                 "steer cycle 2. With --relay: join the match of that CODE (like ABCD-EFGH)")
      ->type_name("HOST[:PORT]|CODE");
  cli.add_option("--relay", options.relay_url,
                 "Play online through the relay at URL (ws://HOST[:PORT], port 7532 unless "
                 "given), which pairs the players by a match code; the settings file's "
                 "[online] relay = URL is the default for the window")
      ->type_name("URL");
  cli.add_option("--watch", options.watch_code,
                 "Watch the match of that CODE through the relay (--relay URL) as a spectator: "
                 "from its start, caught up at once when it is already under way; you type "
                 "nothing, and the trace and recording are the players'")
      ->type_name("CODE");
  cli.add_option("--online-timeout", options.online_timeout_seconds,
                 "Online: end the match when the other side has been silent, or has kept "
                 "the game waiting without moving on, this long: 1 to 600 seconds (default 10)")
      ->check(app::whole_number(1, 600))
      ->type_name("SECONDS");
  // Each use takes two values and adds a pair to the list. The number is not limited to 1 or 2
  // here; bots_are_sound() does that, along with the clashes between bots.
  cli.add_option("--bot", options.bots,
                 "Let the program COMMAND (run by /bin/sh -c) steer cycle N (1 or 2) through "
                 "the line protocol of docs/bots.md")
      ->type_name("N COMMAND");
  cli.add_option("--bot-timeout", options.bot_timeout_ms,
                 "Headless: end the run when a bot takes longer than MS milliseconds to answer, "
                 "1 to 600000 (default 2000)")
      ->check(app::whole_number(1, 600000))
      ->type_name("MS");
  // Only shown here: main hands everything after it to the tournament.
  cli.add_flag("--tournament")
      ->description(
          "Given first: play whole headless matches between two players and print who won; "
          "after it [--matches N] [--threads T] [--bot-timeout MS] PLAYER_A PLAYER_B, a "
          "PLAYER being easy, normal, hard, baseline or bot:COMMAND");
}

// Refuses what online play cannot do; empty when all is well.
std::string online_refusal(const app::AppOptions& options) {
  // settings_from() is called only for its judgement: the settings it returns are dropped, and a
  // filled `error` is the refusal. The hosts get the raw options later.
  std::string error;
  online::settings_from(options.host_place, options.join_place, options.watch_code,
                        options.relay_url, options.online_timeout_seconds, false, app::kVersion,
                        error);
  if (!error.empty()) return error;
  // Without a role there is no online game, so the rules below do not apply and an empty string
  // lets the run go on. --relay alone is the exception, since it names a meeting place but nobody
  // to meet.
  if (!options.host_place && !options.join_place && !options.watch_code) {
    return options.relay_url ? "--relay needs --host, --join or --watch: it says where to meet"
                             : "";
  }
  if (options.replay_file) return "--replay cannot be used online";
  if (!options.computer.empty()) {
    return "--computer cannot be used online: each side's keys are its player's";
  }
  if (!options.bots.empty())
    return "--bot cannot be used online: each side's keys are its player's";
  // Compares the value, not whether the option was given, so a --pace that names the normal speed
  // is accepted online.
  if (options.pace_percent != hosts::common::kNormalPacePercent) {
    return "--pace cannot be used online: both sides play at the normal pace";
  }
  return {};
}

// The bots' cycles: each 1 or 2, steered by one bot at most and not by the
// computer too.
bool bots_are_sound(const app::AppOptions& options) {
  // Indexed by the cycle's own number, so entry 0 stays unused. Unlike online_refusal(), this
  // function prints its message itself and returns only yes or no.
  bool taken[3] = {false, false, false};
  for (const auto& [player, command] : options.bots) {
    // Has to come before taken[player] is read: a number such as 7 would index past the three
    // entries.
    if (player != 1 && player != 2) {
      std::cerr << app::kProgramName << ": --bot N COMMAND: N is 1 or 2, not " << player << '\n';
      return false;
    }
    if (taken[player]) {
      std::cerr << app::kProgramName << ": --bot " << player << " is given twice\n";
      return false;
    }
    // A command of blanks and tabs alone counts as none; an empty one does too, as the search then
    // finds nothing.
    if (command.find_first_not_of(" \t") == std::string::npos) {
      std::cerr << app::kProgramName << ": --bot " << player << " needs a command to run\n";
      return false;
    }
    // "--computer 1" with a bot on cycle 2 passes, since "1" differs from "2"; "--computer both"
    // clashes with a bot on either cycle.
    if (options.computer == "both" || options.computer == std::to_string(player)) {
      std::cerr << app::kProgramName << ": cycle " << player
                << " cannot be steered by both --bot and --computer\n";
      return false;
    }
    taken[player] = true;
  }
  // A recording given as a bare FILE is caught too, because main has moved it into replay_file by
  // now.
  if (!options.bots.empty() && options.replay_file) {
    std::cerr << app::kProgramName
              << ": --bot cannot be used with --replay: the recording holds every key already\n";
    return false;
  }
  return true;
}

// The headless runner's own options, from the command line's.
hosts::headless::HeadlessOptions headless_options_of(const app::AppOptions& options) {
  // Only what is copied here reaches the headless runner, so a new headless option needs a line
  // here as well as in add_options(). The picture, sound and pace options are left behind.
  hosts::headless::HeadlessOptions headless;
  headless.headless_script = options.headless_script;
  headless.trace_file = options.trace_file;
  headless.final_dump_file = options.final_dump_file;
  headless.out_folder = options.out_folder;
  headless.record_file = options.record_file;
  headless.computer = options.computer;
  headless.level = options.level;
  headless.bots = options.bots;
  headless.bot_timeout_ms = options.bot_timeout_ms;
  headless.host_place = options.host_place;
  headless.join_place = options.join_place;
  headless.relay_url = options.relay_url;
  headless.watch_code = options.watch_code;
  headless.online_timeout_seconds = options.online_timeout_seconds;
  return headless;
}

#ifdef ZEPRA_HAVE_WINDOW
// The window's own options, from the command line's.
hosts::sdl::WindowOptions window_options_of(const app::AppOptions& options) {
  // Several of these fields, such as filter, volume and the key overrides, are not set by
  // add_options(), so this is called only after settle_desktop_options() has run. The final dump
  // and the output folder are not copied: main has refused them for a window by then.
  hosts::sdl::WindowOptions window;
  window.scale = options.scale;
  window.fullscreen = options.fullscreen;
  window.integer_scale = options.integer_scale;
  window.square_pixels = options.square_pixels;
  window.filter = options.filter;
  window.window_size = options.window_size;
  window.mute = options.mute;
  window.volume = options.volume;
  window.pace_percent = options.pace_percent;
  window.keys = options.keys;
  window.key_overrides = options.key_overrides;
  window.pad_overrides = options.pad_overrides;
  window.pads = options.pads;
  window.focus_pause = options.focus_pause;
  window.computer = options.computer;
  window.level = options.level;
  window.bots = options.bots;
  window.bot_timeout_ms = options.bot_timeout_ms;
  window.record_file = options.record_file;
  window.replay_file = options.replay_file;
  window.replay_from_round = options.replay_from_round;
  window.trace_file = options.trace_file;
  window.host_place = options.host_place;
  window.join_place = options.join_place;
  window.relay_url = options.relay_url;
  window.watch_code = options.watch_code;
  window.online_timeout_seconds = options.online_timeout_seconds;
  window.settings_file = options.settings_file;
  return window;
}
#endif

}  // namespace

// The order matters: the tournament leaves first, then the command line is parsed, then clashes
// between options are refused, then the desktop options are settled, and only then does a host
// start. Every refusal up to there goes to standard error and returns kExitUsage.
int main(int argc, char** argv) {
  // A file-size limit then makes a write fail (EFBIG) instead of killing the
  // program, so it is said and handled as a full disk is.
  std::signal(SIGXFSZ, SIG_IGN);
  // The tournament has options of its own, which follow it.
  if (argc > 1 && std::string(argv[1]) == "--tournament") {
    // argv + 2 skips the program's name and --tournament itself; when nothing follows, the range
    // is empty.
    return tournament::run_tournament({argv + 2, argv + argc}, std::cout, std::cerr);
  }
  // Declared ahead of `cli`, which keeps references into it, so that it is destroyed after it.
  app::AppOptions options;
  CLI::App cli{std::string(app::kTitle) + ": a two-player light-cycle duel on one keyboard.",
               app::kProgramName};
  cli.formatter(std::make_shared<app::ManualFormatter>());
  // Given as a function, the footer is built when the help is printed, by which time all the
  // options have been added.
  cli.footer([&cli, &options] { return app::current_keys_help(cli, options); });
  cli.set_version_flag("--version", std::string(app::kProgramName) + " " + app::kVersion);
  add_options(cli, options);
  app::add_desktop_options(cli, options);
  // Comes after both calls that add options, since only added ones can be looked up, and before
  // the parse, so that this wording is the one seen.
  if (const std::string refusal = flag_given_a_value(argc, argv, cli); !refusal.empty()) {
    std::cerr << app::kProgramName << ": " << refusal << " (try --help)\n";
    return kExitUsage;
  }
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& request) {
    // Help and version requests arrive as exceptions derived from ParseError. Their handlers, and
    // the one for ExtrasError, must stand before the general one, which would otherwise report a
    // plain --help as a usage error. exit() prints the text and gives the status.
    return cli.exit(request);
  } catch (const CLI::CallForVersion& request) {
    return cli.exit(request);
  } catch (const CLI::ExtrasError& error) {
    std::cerr << app::kProgramName << ": " << not_expected(cli, error) << " (try --help)\n";
    return kExitUsage;
  } catch (const CLI::ParseError& error) {
    std::cerr << app::kProgramName << ": " << error.what() << " (try --help)\n";
    return kExitUsage;
  }
  if (options.recording_given) {
    // "zepra match.txt": what a person double-clicking a recording means.
    if (options.replay_file || options.headless_script) {
      std::cerr << app::kProgramName << ": " << *options.recording_given
                << " is played as --replay would play it, so it does not go with "
                << (options.replay_file ? "--replay" : "--headless") << " (try --help)\n";
      return kExitUsage;
    }
    // From here on a bare FILE and --replay FILE are the same, so the checks below need only look
    // at replay_file. "match.txt --from 3" passes the --from check because of this line.
    options.replay_file = options.recording_given;
  }

  // A leading --tournament has already left main, so one counted here stood behind some other
  // argument.
  if (cli.count("--tournament") > 0) {
    std::cerr << app::kProgramName
              << ": --tournament comes first, followed by its own options (try --help)\n";
    return kExitUsage;
  }
  if (options.replay_from_round && !options.replay_file) {
    std::cerr << app::kProgramName << ": --from needs --replay FILE\n";
    return kExitUsage;
  }
  // Asks the parser whether --level was typed, because the field holds a level by default and
  // cannot tell.
  if (options.computer.empty() && cli.count("--level") > 0) {
    std::cerr << app::kProgramName << ": --level needs --computer 1, 2 or both\n";
    return kExitUsage;
  }
  if (options.computer == "both" && options.replay_file) {
    std::cerr << app::kProgramName
              << ": --computer both does not go with --replay: T hands one cycle to the computer "
                 "and the other to you (--computer 1 or 2)\n";
    return kExitUsage;
  }
  // Judges the options as the command line left them, before settle_desktop_options() is called.
  if (const std::string refusal = online_refusal(options); !refusal.empty()) {
    std::cerr << app::kProgramName << ": " << refusal << '\n';
    return kExitUsage;
  }
  if (!bots_are_sound(options)) return kExitUsage;
  // The settings file is the window's: a headless run means the same on
  // every machine.
  if (!options.headless_script || options.print_keys) {
    // A returned status ends the program without starting a host; nullopt lets it carry on.
    if (const std::optional<int> status = app::settle_desktop_options(cli, options)) return *status;
  }
  if (options.headless_script) {
    // Only a typed --replay can get here: a bare FILE beside --headless was refused above.
    if (options.replay_file) {
      std::cerr << app::kProgramName
                << ": --replay needs the window; --headless FILE runs a recording without one\n";
      return kExitUsage;
    }
    return hosts::headless::run_headless(headless_options_of(options));
  }
  // No headless script was given if control gets here, so options that only the headless runner
  // obeys are refused instead of being silently ignored.
  if (options.final_dump_file) {
    std::cerr << app::kProgramName << ": --final-dump works only with --headless\n";
    return kExitUsage;
  }
  if (options.out_folder) {
    std::cerr << app::kProgramName
              << ": --out works only with --headless (a replay writes no files)\n";
    return kExitUsage;
  }
#ifdef ZEPRA_HAVE_WINDOW
  // Listing the pads replaces the game: its result is the exit status and no window run follows.
  if (options.list_pads) return hosts::sdl::list_pads();
  return hosts::sdl::run_window(window_options_of(options));
#else
  // The command line was sound but this build cannot carry it out, hence kExitFailure and not
  // kExitUsage.
  std::cerr << app::kProgramName
            << ": this build has no window; run a script with --headless SCRIPT\n";
  return kExitFailure;
#endif
}
