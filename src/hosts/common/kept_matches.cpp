// The matches folder: names, the list and its pruning.
#include "hosts/common/kept_matches.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hosts::common {

namespace {

constexpr const char* kExtension = ".txt";
constexpr const char* kScorePrefix = "# final score ";
// "2026-12-25_17-23-05_": where the players begin.
constexpr std::size_t kDateLength = 20;

bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(at + count),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Whether `name` is a kept match's name.
bool is_kept_name(std::string_view name) {
  const std::string_view extension(kExtension);
  if (name.size() <= kDateLength + extension.size() || !name.ends_with(extension)) return false;
  return digits_at(name, 0, 4) && name[4] == '-' && digits_at(name, 5, 2) && name[7] == '-' &&
         digits_at(name, 8, 2) && name[10] == '_' && digits_at(name, 11, 2) && name[13] == '-' &&
         digits_at(name, 14, 2) && name[16] == '-' && digits_at(name, 17, 2) && name[19] == '_';
}

// The names of the kept matches in `folder`, newest first (the names sort
// by date).
std::vector<std::string> kept_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (is_kept_name(name) && entry.is_regular_file(error)) names.push_back(name);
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

std::string kept_match_name(const std::tm& local, std::string_view players) {
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S_", &local);
  std::string words;
  bool gap = false;
  for (const char c : players) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap && !words.empty()) words += '-';
      words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      gap = false;
    } else {
      gap = true;
    }
  }
  if (words.empty()) words = "match";
  return date + words.substr(0, 60) + kExtension;
}

std::string final_score_line(int player1, int player2) {
  return kScorePrefix + std::to_string(player1) + "-" + std::to_string(player2);
}

std::string KeptMatch::label() const {
  // "you vs computer hard" as "you-computer hard", so it fits.
  std::string who = players;
  if (const std::size_t vs = who.find(" vs "); vs != std::string::npos) who.replace(vs, 4, "-");
  std::string text = date.substr(5) + " " + who;
  const std::string scored =
      score ? " " + std::to_string(score->first) + "-" + std::to_string(score->second)
            : std::string();
  constexpr std::size_t kLongest = 34;
  if (text.size() + scored.size() > kLongest) text.resize(kLongest - scored.size());
  return text + scored;
}

std::vector<KeptMatch> list_kept_matches(const std::string& folder) {
  std::vector<KeptMatch> matches;
  for (const std::string& name : kept_names(folder)) {
    KeptMatch match;
    match.path = folder + "/" + name;
    match.date = name.substr(0, 10) + " " + name.substr(11, 2) + ":" + name.substr(14, 2);
    match.players = name.substr(kDateLength, name.size() - kDateLength - 4);
    std::replace(match.players.begin(), match.players.end(), '-', ' ');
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
