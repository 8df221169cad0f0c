// Desktop options: the settings file read under the command line, and
// written back by --save-settings.
#include "desktop_options.hpp"

#include <cstdlib>
#include <iostream>

#include "hosts/common/desktop_settings.hpp"
#include "hosts/common/message_text.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/pad_map.hpp"
#include "hosts/common/word_wrap.hpp"
#include "option_checks.hpp"
#include "relay/match_code.hpp"
#include "services/exit_status.hpp"

namespace app {

namespace {

using hosts::common::DesktopSettings;

// Goes to standard error, so the key map that --print-keys writes to standard output is not mixed
// with messages.
void say(const std::string& message) {
  std::cerr << kProgramName << ": " << message << '\n';
}

// `text` in lines of at most 80 columns, the later ones indented by two.
std::string wrapped(const std::string& text) {
  constexpr std::size_t kWidth = 80;
  constexpr std::size_t kLaterIndent = 2;
  std::string result;
  for (const std::string& line : hosts::common::wrap_words(text, kWidth, kLaterIndent)) {
    result += line + "\n";
  }
  // The result ends with a line end even when wrapping yields no lines, so the caller can append
  // the next paragraph of help directly.
  return result.empty() ? "\n" : result;
}

// The file's values for every option the command line left out.
void apply(const DesktopSettings& settings, const CLI::App& cli, AppOptions& options) {
  // Tells whether the option appeared on the command line, whatever its value: an explicit
  // --volume 50 equals the default yet still beats a volume of 20 in the file. A name that was not
  // registered gives a null option and counts as left out.
  auto given = [&](const char* name) {
    const CLI::Option* option = cli.get_option_no_throw(name);
    return option != nullptr && option->count() > 0;
  };
  // --scale shuts out the file's window size as well as its scale, or a stored size would compete
  // with the scale just asked for. The size is taken only when both width and height are present;
  // one alone is ignored.
  if (!given("--scale")) {
    if (settings.scale) options.scale = *settings.scale;
    if (settings.window_width && settings.window_height) {
      options.window_size = std::pair{*settings.window_width, *settings.window_height};
    }
  }
  // The first test asks whether the file holds a value, not whether that value is true, so a
  // stored false is applied as well. The same goes for the other on/off settings below.
  if (settings.fullscreen && !given("--fullscreen")) options.fullscreen = *settings.fullscreen;
  if (settings.integer_scale && !given("--integer-scale")) {
    options.integer_scale = *settings.integer_scale;
  }
  if (settings.square_pixels && !given("--square-pixels")) {
    options.square_pixels = *settings.square_pixels;
  }
  if (settings.filter) options.filter = *settings.filter;
  if (settings.mute && !given("--mute")) options.mute = *settings.mute;
  if (settings.volume && !given("--volume")) options.volume = *settings.volume;
  if (settings.keys && !given("--keys")) options.keys = *settings.keys;
  // Assigned even when --keys was given: the file's overrides then go with the preset named on the
  // command line. The list replaces what options held, so a file without overrides leaves it
  // empty.
  options.key_overrides = settings.key_overrides;
  if (settings.pads && !given("--no-pads")) options.pads = *settings.pads;
  options.pad_overrides = settings.pad_overrides;
  if (settings.computer_level && !given("--level")) options.level = *settings.computer_level;
  // The file's relay serves a bare --host and a --join CODE; --host PORT
  // and --join HOST still play directly.
  const bool meets_by_code =
      (options.host_place && options.host_place->empty()) ||
      (options.join_place && relay::read_match_code(*options.join_place).has_value()) ||
      options.watch_code.has_value();
  // In a run that plays directly, relay_url stays as the command line left it, even when the file
  // names a relay.
  if (settings.relay_url && !given("--relay") && meets_by_code) {
    options.relay_url = *settings.relay_url;
  }
}

// What --save-settings keeps of this run.
DesktopSettings settings_of(const AppOptions& options) {
  // Called after apply(), so options already hold the file's values wherever the command line was
  // silent. If the file says volume 20 and the run gives only --mute, 20 is kept, not the default
  // 50.
  DesktopSettings settings;
  // A scale of zero or less is not recorded, and the field stays empty; an empty filter is treated
  // the same way below.
  if (options.scale > 0) settings.scale = options.scale;
  settings.fullscreen = options.fullscreen;
  settings.integer_scale = options.integer_scale;
  settings.square_pixels = options.square_pixels;
  if (!options.filter.empty()) settings.filter = options.filter;
  settings.mute = options.mute;
  settings.volume = options.volume;
  settings.keys = options.keys;
  settings.pads = options.pads;
  settings.computer_level = options.level;
  return settings;
}

}  // namespace

// CLI11 keeps references to these fields and fills them during parsing, so `options` must outlive
// the parse.
void add_desktop_options(CLI::App& cli, AppOptions& options) {
  cli.add_option("--keys", options.keys,
                 "Key map: classic (the PC's keys) or arrows (player 2 on the arrow keys, "
                 "Right Ctrl slower, Right Shift faster)")
      ->transform(one_of(hosts::common::key_preset_names()))
      ->type_name("NAME");
  cli.add_flag("--print-keys", options.print_keys,
               "Print the key map in force (or the one --keys NAME picks) and exit");
  cli.add_option("--volume", options.volume, "Sound volume, 0 to 100 (default 50)")
      ->check(whole_number(0, 100))
      ->type_name("N");
  // The leading ! makes this a negated flag: giving --no-pads stores false in options.pads.
  // apply() looks it up without the !. --no-focus-pause works the same way.
  cli.add_flag("!--no-pads", options.pads, "Leave the gamepads alone");
#ifdef ZEPRA_HAVE_WINDOW
  cli.add_flag("--pads", options.list_pads, "List the gamepads connected and exit");
#endif
  cli.add_flag("!--no-focus-pause", options.focus_pause,
               "Play on when the window loses the focus (it pauses by default)");
  cli.add_flag("--save-settings", options.save_settings,
               "Keep this run's window, sound, key and pad options in the settings file");
}

// --print-keys and the help text both build their map here, so they agree for the same options.
hosts::common::KeyMap key_map_of(const AppOptions& options) {
  return hosts::common::KeyMap::built(options.keys, options.key_overrides);
}

std::string keys_help(const AppOptions& options) {
  // Only the key map and the pad paragraph depend on options. The pad paragraph goes through
  // wrapped() because its text comes from describe(); the fixed paragraphs have their line breaks
  // written in.
  return key_map_of(options).describe_all() +
         "  R  new match      B  quit at once      Y / N  at the end: again or goodbye\n"
         "  Ctrl+Break (or Ctrl+ScrollLock)  the break key\n"
         "  Pause  holds the game (and its clock and sound) until the next key, which\n"
         "         does nothing else; so does leaving the window in play\n" +
         wrapped(
             "Pads: the first steers player 1, the second player 2 (against the "
             "computer, the first steers your cycle): " +
             hosts::common::PadMap::built(options.pad_overrides).describe() + ".") +
         "Against the computer: --computer 2 (you steer player 1 with W A D Z Q E) or\n"
         "  --computer 1 (you steer player 2); you start each round and answer the\n"
         "  questions. --computer both plays a demonstration; Esc (or B) ends it.\n"
         "Window: Alt+Enter or F11 fullscreen, F12 screenshot (into the pictures folder),\n"
         "        close to quit; Esc ends a replay. A note shows while a lock key the\n"
         "        keys need is off.\n"
         "Settings: $XDG_CONFIG_HOME/zepra/zepra.conf (or ~/.config/zepra/zepra.conf);\n"
         "        the command line overrides it, --save-settings writes it.\n";
}

// Takes options by value, so laying the file's settings under them changes this copy and not the
// caller's.
std::string current_keys_help(const CLI::App& cli, AppOptions options) {
  // The help shows the map the window would use, settings file and all;
  // its bad lines are reported when a game runs, but a file refused whole
  // is said here, since the map shown is then the default one.
  const hosts::common::LoadedSettings loaded =
      hosts::common::load_settings_file(hosts::common::settings_file_path(std::getenv));
  if (!loaded.may_write) {
    for (const std::string& message : loaded.messages) say(message);
  }
  apply(loaded.settings, cli, options);
  return keys_help(options);
}

// The order matters: the file is applied first, so that saving and printing both see the merged
// options. Saving comes before printing, so a run given both flags does both, and a failed save
// returns before any key map is printed.
std::optional<int> settle_desktop_options(const CLI::App& cli, AppOptions& options) {
  options.settings_file = hosts::common::settings_file_path(std::getenv);
  // Not const, unlike in current_keys_help(), because saving writes into loaded.document.
  hosts::common::LoadedSettings loaded = hosts::common::load_settings_file(options.settings_file);
  for (const std::string& message : loaded.messages) say(message);
  apply(loaded.settings, cli, options);
  // A file that could not be read is never written over (its message has
  // said so).
  if (options.save_settings && !loaded.may_write) {
    say("settings not saved: " +
        hosts::common::shown_text(options.settings_file, options.settings_file.size()) +
        " could not be read");
    return services::kExitUsage;
  }
  if (options.save_settings) {
    // The values go into the document read from the file rather than a new one, and that document
    // is then saved.
    hosts::common::write_desktop_settings(settings_of(options), loaded.document);
    try {
      hosts::common::save_settings_file(options.settings_file, loaded.document);
      say("settings saved in " + options.settings_file);
    } catch (const hosts::common::OutputError& error) {
      // A failed write ends the run with an error status instead of starting the game. Only
      // OutputError is handled here; other exceptions reach the caller.
      say(error.what());
      return services::kExitUsage;
    }
  }
  if (options.print_keys) {
    std::cout << key_map_of(options).describe_all();
    return services::kExitSuccess;
  }
  // Also reached after a successful save: --save-settings alone does not end the run.
  return std::nullopt;
}

}  // namespace app
