// The kept matches' names, score lines and list lines: plain text, no
// files, so that the page keeps its matches in the browser's storage by
// the same names.
#include <algorithm>
#include <cctype>

#include "hosts/common/kept_matches.hpp"

namespace hosts::common {

namespace {

// kept_match_named cuts this ending off by its length, written there as 4, so the two must change
// together.
constexpr const char* kExtension = ".txt";
// The list of matches finds scores by a line that starts with exactly this text, so the prefix
// there must stay the same, space included.
constexpr const char* kScorePrefix = "# final score ";
// "2026-12-25_17-23-05_": where the players begin.
constexpr std::size_t kDateLength = 20;

bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(at + count),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

bool is_kept_match_name(std::string_view name) {
  const std::string_view extension(kExtension);
  // The strict comparison demands at least one character of players after the date, and makes the
  // fixed positions read below lie inside the name.
  if (name.size() <= kDateLength + extension.size() || !name.ends_with(extension)) return false;
  // Only the shape counts, not the values: a month of 99 passes.
  return digits_at(name, 0, 4) && name[4] == '-' && digits_at(name, 5, 2) && name[7] == '-' &&
         digits_at(name, 8, 2) && name[10] == '_' && digits_at(name, 11, 2) && name[13] == '-' &&
         digits_at(name, 14, 2) && name[16] == '-' && digits_at(name, 17, 2) && name[19] == '_';
}

std::string kept_match_name(const std::tm& local, std::string_view players) {
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S_", &local);
  std::string words;
  // A run of other characters becomes one '-', written only when a further letter or digit
  // follows, so "you vs computer (hard)" gives "you-vs-computer-hard" with no dash at either end.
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
  // The players give way, never the score: " 3-10" leaves 29 characters, just what "12-25 17:23
  // you-computer hard" takes.
  if (text.size() + scored.size() > kLongest) text.resize(kLongest - scored.size());
  return text + scored;
}

// Call it only with a name is_kept_match_name accepts, since the fixed positions rely on that
// shape. The seconds are dropped from the date.
KeptMatch kept_match_named(std::string_view name) {
  KeptMatch match;
  const std::string text(name);
  match.path = text;
  match.date = text.substr(0, 10) + " " + text.substr(11, 2) + ":" + text.substr(14, 2);
  match.players = text.substr(kDateLength, text.size() - kDateLength - 4);
  std::replace(match.players.begin(), match.players.end(), '-', ' ');
  return match;
}

}  // namespace hosts::common
