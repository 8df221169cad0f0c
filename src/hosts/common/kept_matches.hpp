// The matches the window keeps: each match played there is recorded into
// the matches folder ($XDG_DATA_HOME/zepra/matches, else
// ~/.local/share/zepra/matches) under a name of its date and players
// ("2026-12-25_17-23-05_you-vs-computer-hard.txt"), and ends with a comment
// of its final score; the newest 100 stay. The menu's "Replay a match"
// lists them, newest first, by date, players and score.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hosts::common {

inline constexpr int kMatchesKept = 100;

// The matches folder, or "" when neither XDG_DATA_HOME (absolute) nor HOME
// is known. `environment` looks a variable up (std::getenv in the program).
std::string matches_folder(const std::function<const char*(const char*)>& environment);

// The file name for a match started at `local` between `players` (a short
// word or two, "you vs computer (hard)"): the date, then the players as
// lower-case words joined by '-', then ".txt".
std::string kept_match_name(const std::tm& local, std::string_view players);

// The comment line that ends a kept match: "# final score 3-10".
std::string final_score_line(int player1, int player2);

struct KeptMatch {
  std::string path;
  std::string date;     // "2026-12-25 17:23"
  std::string players;  // "you vs computer hard"
  std::optional<std::pair<int, int>> score;
  // For a list line of at most 34 characters: "12-25 17:23 you-computer hard 3-10".
  std::string label() const;
};

// Whether `name` is named as kept_match_name names a match.
bool is_kept_match_name(std::string_view name);
// The date and players a kept match's `name` gives (is_kept_match_name),
// with `path` the name itself and no score.
KeptMatch kept_match_named(std::string_view name);

// The matches kept in `folder`, newest first (an absent folder has none).
// Only files named as kept_match_name names them count.
std::vector<KeptMatch> list_kept_matches(const std::string& folder);

// Removes all but the newest `keep` matches in `folder`; says nothing when
// one cannot be removed (it is tried again next time).
void prune_kept_matches(const std::string& folder, int keep = kMatchesKept);

}  // namespace hosts::common
