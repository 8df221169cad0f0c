// Reading and writing the settings file's entries, and finding the file.
#include "hosts/common/desktop_settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "hosts/common/key_map.hpp"
#include "hosts/common/message_text.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/pad_map.hpp"

namespace hosts::common {

namespace {

// Turns the entries of a settings document into DesktopSettings and back, and carries the document
// between disk and memory. Loading runs from load_settings_file through read_settings_text and the
// parser to read_desktop_settings, which hands the entries one by one to read_entry. A bad line
// costs only itself and becomes a message, while a file that exists but cannot be read gives the
// defaults and clears may_write. Saving runs the other way: write_desktop_settings puts the values
// that are present into the caller's document, and save_settings_file writes out its text.
constexpr const char* kWindow = "window";
constexpr const char* kSound = "sound";
constexpr const char* kKeys = "keys";
constexpr const char* kPads = "pads";
constexpr const char* kComputer = "computer";
constexpr const char* kOnline = "online";
constexpr const char* kMenu = "menu";

// Spellings are compared whole and in lower case, so "Yes" is refused. yes_no writes only "yes" or
// "no": a setting read as "on" goes back as "yes".
std::optional<bool> parse_yes_no(std::string_view value) {
  for (const char* yes : {"yes", "true", "on", "1"}) {
    if (value == yes) return true;
  }
  for (const char* no : {"no", "false", "off", "0"}) {
    if (value == no) return false;
  }
  return std::nullopt;
}

std::optional<int> parse_number(std::string_view value, int least, int most) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars skips no blanks and accepts no plus sign, and it reports a number too big for int
  // as an error. It stops quietly at the first character that does not fit, so "12x" parses as 12;
  // comparing the end pointer is what refuses it.
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (number < least || number > most) return std::nullopt;
  return number;
}

std::string yes_no(bool value) {
  return value ? "yes" : "no";
}

// Reads one entry into `settings`; the problem with it, or "".
std::string read_entry(const SettingsDocument::Entry& entry, DesktopSettings& settings) {
  const std::string& name = entry.name;
  const std::string& value = entry.value;
  // flag and number empty their target when the value is bad. That does no harm because
  // read_desktop_settings passes a copy and drops it whenever a problem comes back.
  auto flag = [&](std::optional<bool>& target) -> std::string {
    target = parse_yes_no(value);
    return target ? "" : shown_text(name) + " must be yes or no, not " + common::quoted(value);
  };
  auto number = [&](std::optional<int>& target, int least, int most) -> std::string {
    target = parse_number(value, least, most);
    return target ? ""
                  : shown_text(name) + " must be a whole number from " + std::to_string(least) +
                        " to " + std::to_string(most) + ", not " + common::quoted(value);
  };
  // Unlike the two above, this touches the target only when a choice matches exactly.
  auto one_of = [&](std::optional<std::string>& target,
                    const std::vector<std::string>& choices) -> std::string {
    for (const std::string& choice : choices) {
      if (value == choice) {
        target = value;
        return "";
      }
    }
    std::string listed;
    for (const std::string& choice : choices) listed += (listed.empty() ? "" : ", ") + choice;
    return shown_text(name) + " must be one of " + listed + ", not " + common::quoted(value);
  };

  if (entry.section == kWindow) {
    if (name == "scale") return number(settings.scale, 1, kMostScale);
    if (name == "fullscreen") return flag(settings.fullscreen);
    if (name == "integer-scale") return flag(settings.integer_scale);
    if (name == "square-pixels") return flag(settings.square_pixels);
    if (name == "filter") return one_of(settings.filter, {"sharp", "nearest"});
    if (name == "width") return number(settings.window_width, 1, kLargestWindowSide);
    if (name == "height") return number(settings.window_height, 1, kLargestWindowSide);
  } else if (entry.section == kSound) {
    if (name == "mute") return flag(settings.mute);
    if (name == "volume") return number(settings.volume, 0, kMostVolume);
  } else if (entry.section == kKeys) {
    if (name == "preset") return one_of(settings.keys, key_preset_names());
    // A fresh map serves only to test this one entry and is then dropped. The accepted overrides
    // are collected in file order, each checked alone and not against the others or the chosen
    // preset.
    KeyMap check = *KeyMap::preset("classic");
    std::string problem = check.override_key(name, value);
    // The dereference relies on override_key having refused every name that canonical_key_name
    // does not know. Storing the canonical name gives different spellings of one key the same
    // entry name when written back.
    if (problem.empty()) settings.key_overrides.emplace_back(*canonical_key_name(name), value);
    return problem;
  } else if (entry.section == kPads) {
    // Tested before the button names, so "enabled" is never taken for a button.
    if (name == "enabled") return flag(settings.pads);
    PadMap check;
    std::string problem = check.override_button(name, value);
    if (problem.empty()) settings.pad_overrides.emplace_back(name, value);
    return problem;
  } else if (entry.section == kComputer) {
    if (name == "level") return one_of(settings.computer_level, {"easy", "normal", "hard"});
  } else if (entry.section == kOnline) {
    if (name == "relay") {
      // The whole address is read where it is used (online/settings.hpp).
      if (!value.starts_with("ws://") || value.size() == 5) {
        return "relay must be a relay's address ws://HOST[:PORT], not " + common::quoted(value);
      }
      settings.relay_url = value;
      return "";
    }
  } else if (entry.section == kMenu) {
    // The way to play the menu chose last (menu_model.hpp reads it).
    std::optional<std::string> checked;
    // The menu's values are checked for the sake of the message and then discarded; no field of
    // DesktopSettings takes them. They stay available as entries of the document.
    if (name == "way") {
      return one_of(checked,
                    {"two", "computer", "demonstration", "host", "join", "watch", "replay"});
    }
    if (name == "level") return one_of(checked, {"easy", "normal", "hard"});
    if (name == "side") return one_of(checked, {"left", "right"});
    if (name == "place") return "";
    // The relay a match code joined or watched went through.
    if (name == "relay") return "";
  } else {
    return "unknown section [" + shown_text(entry.section) +
           "] (the sections are window, sound, keys, pads, computer, online and menu)";
  }
  // Reached from a known section when none of its names matched, so a new setting needs its own
  // return in the branch above.
  return "unknown setting " + common::quoted(name) + " in [" + shown_text(entry.section) + "]";
}

}  // namespace

std::string settings_file_path(const std::function<const char*(const char*)>& environment) {
  const char* config = environment("XDG_CONFIG_HOME");
  std::filesystem::path folder;
  // Only an absolute XDG_CONFIG_HOME counts; a relative or empty one falls back to HOME. With HOME
  // as /h and no XDG_CONFIG_HOME the result is /h/.config/zepra/zepra.conf. The empty path
  // returned when neither helps means no file to load_settings_file and an error to
  // save_settings_file.
  if (config != nullptr && *config == '/') {
    folder = config;
  } else {
    const char* home = environment("HOME");
    if (home == nullptr || *home == '\0') return "";
    folder = std::filesystem::path(home) / ".config";
  }
  return (folder / "zepra" / "zepra.conf").string();
}

DesktopSettings read_desktop_settings(const SettingsDocument& document,
                                      std::vector<SettingsLineProblem>& problems) {
  DesktopSettings settings;
  for (const SettingsDocument::Entry& entry : document.entries()) {
    // A wrong value leaves what an earlier good line of the same name said.
    DesktopSettings attempt = settings;
    const std::string problem = read_entry(entry, attempt);
    if (problem.empty()) {
      // The copy is taken over whole or not at all: "mute = yes" followed by "mute = maybe" leaves
      // mute on and reports the second line.
      settings = std::move(attempt);
    } else {
      problems.push_back({entry.line, problem});
    }
  }
  return settings;
}

// A setting without a value leaves the document's own line alone rather than removing it, so
// entries this function does not name, such as those of the menu, survive a save.
void write_desktop_settings(const DesktopSettings& settings, SettingsDocument& document) {
  auto put_flag = [&](const char* section, const char* name, const std::optional<bool>& value) {
    if (value) document.set(section, name, yes_no(*value));
  };
  auto put_number = [&](const char* section, const char* name, const std::optional<int>& value) {
    if (value) document.set(section, name, std::to_string(*value));
  };
  auto put_text = [&](const char* section, const char* name,
                      const std::optional<std::string>& value) {
    if (value) document.set(section, name, *value);
  };
  put_number(kWindow, "scale", settings.scale);
  // A width and height saved earlier would otherwise stay in the document beside the new scale.
  // When the settings do hold a width, the size is written below instead.
  if (settings.scale && !settings.window_width) {
    document.remove(kWindow, "width");
    document.remove(kWindow, "height");
  }
  put_flag(kWindow, "fullscreen", settings.fullscreen);
  put_flag(kWindow, "integer-scale", settings.integer_scale);
  put_flag(kWindow, "square-pixels", settings.square_pixels);
  put_text(kWindow, "filter", settings.filter);
  put_number(kWindow, "width", settings.window_width);
  put_number(kWindow, "height", settings.window_height);
  put_flag(kSound, "mute", settings.mute);
  put_number(kSound, "volume", settings.volume);
  put_text(kKeys, "preset", settings.keys);
  for (const auto& [key, value] : settings.key_overrides) document.set(kKeys, key, value);
  put_flag(kPads, "enabled", settings.pads);
  for (const auto& [button, value] : settings.pad_overrides) document.set(kPads, button, value);
  put_text(kComputer, "level", settings.computer_level);
}

namespace {

// The settings file's text, or why it is not read. The file is opened
// without waiting (a FIFO in its place must not hold the game) and read only
// when it is a regular file of at most kMostSettingsBytes; a file that grows
// while it is read is cut off at one byte more and refused.
std::optional<std::string> read_settings_text(const std::string& path, std::string& problem) {
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
  // terminal at this path from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  struct stat status {};
  std::optional<std::string> text;
  // Asking the open descriptor, not the path, makes the checks below speak of the very file that
  // is read, even if the path is replaced in between.
  if (::fstat(fd, &status) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = "not a regular file";
  } else if (static_cast<std::uint64_t>(status.st_size) > kMostSettingsBytes) {
    problem = "larger than " + std::to_string(kMostSettingsBytes >> 20) + " MiB";
  } else {
    // Read a piece at a time: the text takes what the file holds, not the
    // most it may hold (a megabyte zeroed at each read showed in the
    // window's peak memory).
    text.emplace();
    char piece[16384];
    while (text->size() <= kMostSettingsBytes) {
      // The loop condition keeps this at 1 or more, so a count of 0 can only mean the end of the
      // file. A text already at the limit asks for one byte more: getting it proves the file too
      // large, getting none accepts it.
      const std::size_t wanted = std::min(sizeof piece, kMostSettingsBytes + 1 - text->size());
      const ssize_t count = ::read(fd, piece, wanted);
      // A signal came before any byte was read; nothing is lost by asking again.
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        problem = std::strerror(errno);
        text.reset();
        break;
      }
      if (count == 0) break;
      text->append(piece, static_cast<std::size_t>(count));
    }
    if (text && text->size() > kMostSettingsBytes) {
      problem = "larger than " + std::to_string(kMostSettingsBytes >> 20) + " MiB";
      text.reset();
    }
  }
  ::close(fd);
  // Without a text, problem says why. An empty file is an empty string, not nullopt, and so loads
  // as settings with nothing set.
  return text;
}

}  // namespace

LoadedSettings load_settings_file(const std::string& path) {
  LoadedSettings loaded;
  if (path.empty()) return loaded;
  const std::string shown_path = shown_text(path, path.size());
  struct stat status {};
  // A file that is not there is no fault and gives no message. Other failures, such as a folder
  // that may not be searched, go on to the open below, which reports them.
  if (::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) return loaded;
  std::string problem;
  const std::optional<std::string> text = read_settings_text(path, problem);
  if (!text) {
    // The document is still empty here, so writing it out would wipe the entries of a file that
    // merely could not be read.
    loaded.may_write = false;
    loaded.messages.push_back("cannot read settings " + shown_path + ": " + problem +
                              "; using the defaults, and the file is left as it is");
    return loaded;
  }
  std::vector<SettingsLineProblem> problems;
  loaded.document = SettingsDocument::parse(*text, problems);
  loaded.settings = read_desktop_settings(loaded.document, problems);
  // The parser's problems and those of the entries arrive as two batches; sorting by line gives
  // the messages the order of the file, and a stable sort keeps the batches' order within one
  // line.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const auto& a, const auto& b) { return a.line < b.line; });
  for (const SettingsLineProblem& problem : problems) {
    loaded.messages.push_back(shown_path + ":" + std::to_string(problem.line) + ": " +
                              problem.message + "; line ignored");
  }
  return loaded;
}

void save_settings_file(const std::string& path, const SettingsDocument& document) {
  if (path.empty())
    throw OutputError("cannot save settings: neither XDG_CONFIG_HOME nor HOME is set");
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // With an error code this does not throw, and a folder that already exists is no error. A
  // failure thus reaches the caller as the same OutputError as the missing path above.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) throw OutputError("cannot write " + path + ": " + error.message());
  write_file_atomically(path, document.text());
}

}  // namespace hosts::common
