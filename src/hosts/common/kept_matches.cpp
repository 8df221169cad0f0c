// The matches folder: the list and its pruning (the names and list lines
// are kept_match_names.cpp's, which the page shares).
#include "hosts/common/kept_matches.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hosts::common {

namespace {

constexpr const char* kScorePrefix = "# final score ";

// The names of the kept matches in `folder`, newest first (the names sort
// by date).
std::vector<std::string> kept_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (is_kept_match_name(name) && entry.is_regular_file(error)) names.push_back(name);
  }
  std::sort(names.rbegin(), names.rend());
  return names;
}

// The score of the last final-score line in the file at `path`.
std::optional<std::pair<int, int>> score_in(const std::string& path) {
  std::ifstream in(path);
  std::optional<std::pair<int, int>> score;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(kScorePrefix)) continue;
    int first = 0;
    int second = 0;
    char dash = 0;
    std::istringstream numbers(line.substr(std::string_view(kScorePrefix).size()));
    if (numbers >> first >> dash >> second && dash == '-') score = std::pair{first, second};
  }
  return score;
}

}  // namespace

std::string matches_folder(const std::function<const char*(const char*)>& environment) {
  const char* data = environment("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/zepra/matches";
  const char* home = environment("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/zepra/matches";
  return {};
}

std::vector<KeptMatch> list_kept_matches(const std::string& folder) {
  std::vector<KeptMatch> matches;
  for (const std::string& name : kept_names(folder)) {
    KeptMatch match = kept_match_named(name);
    match.path = folder + "/" + name;
    match.score = score_in(match.path);
    matches.push_back(std::move(match));
  }
  return matches;
}

void prune_kept_matches(const std::string& folder, int keep) {
  const std::vector<std::string> names = kept_names(folder);
  for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < names.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(folder + "/" + names[i], ignored);
  }
}

}  // namespace hosts::common
