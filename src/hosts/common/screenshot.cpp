// Screenshot shape, names and the pictures folder.
#include "hosts/common/screenshot.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/common/png_writer.hpp"
#include "program_identity.hpp"

namespace hosts::common {

namespace {

// Makes the screenshot's picture and finds its name and folder. A frame is drawn by
// render_indexed, stretched to a 4:3 shape by displayed_shape and encoded as a PNG.
// pictures_folder decides on the folder purely through the lookup functions it is given;
// find_pictures_folder supplies the real environment and file system and creates the folder.
constexpr int kLeastShotWidth = 960;

// The result is a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Carriage returns are dropped too, since getline leaves them on lines that end in CR LF.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The XDG_PICTURES_DIR entry of a user-dirs.dirs text, with $HOME put in;
// nullopt when there is none or it is neither "$HOME/..." nor absolute.
std::optional<std::string> user_dirs_pictures(std::string_view text, const std::string& home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  std::optional<std::string> found;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view entry = trimmed(line);
    // A commented-out entry begins with '#', so it fails this test.
    if (!entry.starts_with(kKey)) continue;
    entry.remove_prefix(kKey.size());
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (entry.starts_with("$HOME")) {
      // Without a home the entry cannot be expanded, and one found earlier stands. Otherwise the
      // last usable entry wins.
      if (home.empty()) continue;
      // The 5 is the length of "$HOME": with home /home/user, "$HOME/Images" becomes
      // "/home/user/Images".
      found = home + std::string(entry.substr(5));
    } else if (entry.starts_with('/')) {
      found = std::string(entry);
    }
  }
  return found;
}

}  // namespace

IndexedFrame displayed_shape(const IndexedFrame& frame) {
  IndexedFrame shot;
  shot.palette = frame.palette;
  // An empty frame gives an empty shot, and the divisions below never see a zero.
  if (frame.width <= 0 || frame.height <= 0) return shot;
  // Rounds up to a whole factor, so that every source pixel is equally wide. A width of 320 gives
  // 3 and a 960x720 shot; 640 gives 2 and 1280x960.
  const int across = (kLeastShotWidth + frame.width - 1) / frame.width;
  shot.width = frame.width * across;
  shot.height = shot.width * 3 / 4;
  shot.indices.resize(static_cast<std::size_t>(shot.width) * shot.height);
  for (int y = 0; y < shot.height; ++y) {
    // The frame row under the centre of this row.
    const int from_y = static_cast<int>((2LL * y + 1) * frame.height / (2LL * shot.height));
    // Heights do not scale by a whole number: 200 rows become 720, so a row is repeated three or
    // four times. Row 3 still takes source row 0, row 4 takes row 1, and row 719 takes row 199,
    // the last.
    const std::uint8_t* source = &frame.indices[static_cast<std::size_t>(from_y) * frame.width];
    std::uint8_t* target = &shot.indices[static_cast<std::size_t>(y) * shot.width];
    for (int x = 0; x < shot.width; ++x) target[x] = source[x / across];
  }
  return shot;
}

// The default options apply: blinking text visible, no cursor mark.
std::string displayed_screen_png(const services::Display& display) {
  return encode_png(displayed_shape(render_indexed(display)));
}

std::string screenshot_stem(const std::tm& when) {
  char stamp[32];
  // std::tm counts years from 1900 and months from 0, so year 100 and month 0 print as "200001".
  // Fixed widths with leading zeros make names sort by time.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  return std::string(app::kProgramName) + "-" + stamp;
}

// Tries the sources in order: the environment variable, the user-dirs file, Pictures under the
// home, and the current folder when there is no home. A relative path in the variable is passed
// over.
std::string pictures_folder(const PicturesLookup& lookup) {
  if (const auto named = lookup.environment("XDG_PICTURES_DIR")) {
    if (named->starts_with('/')) return *named;
  }
  const std::string home = lookup.environment("HOME").value_or("");
  std::string config = lookup.environment("XDG_CONFIG_HOME").value_or("");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (!config.empty()) {
    if (const auto text = lookup.read_file(config + "/user-dirs.dirs")) {
      const auto entry = user_dirs_pictures(*text, home);
      // An entry naming a folder that does not exist is skipped in favour of the fallback below.
      if (entry && lookup.is_folder(*entry)) return *entry;
    }
  }
  if (!home.empty()) return home + "/Pictures";
  return ".";
}

std::string find_pictures_folder() {
  PicturesLookup lookup;
  lookup.environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // An unset variable comes back as null, from which a std::string must not be built.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  lookup.read_file = [](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  lookup.is_folder = [](const std::string& path) {
    std::error_code ignored;
    // With an error code this overload does not throw; a path that cannot be examined counts as no
    // folder.
    return std::filesystem::is_directory(path, ignored);
  };
  const std::string folder = pictures_folder(lookup);
  // A fresh account has no Pictures yet; one that cannot be made is said
  // when the file cannot be written there.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace hosts::common
