// The matches folder: where it is, the names of the matches kept there, the
// list the menu shows of them and the pruning to the newest.
#include "hosts/common/kept_matches.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "headless/temp_folder.hpp"

namespace {

using hosts::common::KeptMatch;

// std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. The
// weekday and the day of the year stay zero; the names need only the date and the time.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return local;
}

TEST(KeptMatches, FolderFollowsXdgDataHomeThenHome) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {{{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, "/d/zepra/matches"},
      {{{"HOME", "/h"}}, "/h/.local/share/zepra/matches"},
      // A relative XDG_DATA_HOME is to be ignored.
      {{{"XDG_DATA_HOME", "data"}, {"HOME", "/h"}}, "/h/.local/share/zepra/matches"},
      {{}, ""},
  };
  for (const Case& test : cases) {
    // Null for a variable that is not set, as getenv gives it.
    const auto environment = [&](const char* name) -> const char* {
      const auto found = test.variables.find(name);
      return found == test.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(hosts::common::matches_folder(environment), test.folder);
  }
}

TEST(KeptMatches, NamedByDateAndPlayers) {
  // Letters become lower case, a run of other characters becomes one hyphen, and none is left at
  // the ends: " (" turns into "-" and ")" disappears. Numbers are padded with zeros, so the names
  // sort by date as plain text.
  EXPECT_EQ(hosts::common::kept_match_name(at(2026, 12, 25, 7, 3, 9), "you vs computer (hard)"),
            "2026-12-25_07-03-09_you-vs-computer-hard.txt");
  EXPECT_EQ(hosts::common::kept_match_name(at(2027, 1, 2, 23, 59, 0), "Two players"),
            "2027-01-02_23-59-00_two-players.txt");
  // Nothing of a path gets into the name.
  EXPECT_EQ(hosts::common::kept_match_name(at(2027, 1, 2, 23, 59, 0), "../../x"),
            "2027-01-02_23-59-00_x.txt");
  // With no letter or digit left, "match" stands in, so the part after the time is not empty.
  EXPECT_EQ(hosts::common::kept_match_name(at(2027, 1, 2, 23, 59, 0), "()"),
            "2027-01-02_23-59-00_match.txt");
}

TEST(KeptMatches, ListedNewestFirstWithPlayersAndScore) {
  TempFolder folder;
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder.file(name)) << text;
  };
  // The files are written out of date order, so the order of the list cannot come from the order
  // of writing. This score line comes from the function that writes it and the next is spelled
  // out, which ties the two forms together.
  write("2026-12-25_17-23-05_you-vs-computer-hard.txt",
        "# header\nwait 3\nkey N\nend\n" + hosts::common::final_score_line(3, 10) + "\n");
  write("2026-12-24_09-00-00_two-players.txt", "key N\nend\n# final score 10-8\n");
  // A match whose end never came (the program was killed) has no score.
  write("2026-12-26_08-00-00_online-join.txt", "key N\n");
  // Files of other names are not the folder's matches.
  write("notes.txt", "# final score 1-1\n");
  // A date alone is not enough: without the players' part the file is not listed.
  write("2026-12-26_08-00-00.txt", "");
  const std::vector<KeptMatch> matches = hosts::common::list_kept_matches(folder.path());
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0].path, folder.file("2026-12-26_08-00-00_online-join.txt"));
  // The label drops the year and the seconds, and the name's hyphens become spaces.
  EXPECT_EQ(matches[0].label(), "12-26 08:00 online join");
  EXPECT_EQ(matches[1].date, "2026-12-25 17:23");
  EXPECT_EQ(matches[1].players, "you vs computer hard");
  EXPECT_EQ(matches[1].score, (std::pair{3, 10}));
  // The label shortens "you vs computer" to "you-computer", while the players field keeps it in
  // full.
  EXPECT_EQ(matches[1].label(), "12-25 17:23 you-computer hard 3-10");
  EXPECT_EQ(matches[2].label(), "12-24 09:00 two players 10-8");
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(hosts::common::list_kept_matches(folder.file("none")).empty());
}

TEST(KeptMatches, PruningLeavesTheNewestAndOtherFiles) {
  TempFolder folder;
  for (int day = 1; day <= 5; ++day) {
    std::ofstream(folder.file("2026-12-0" + std::to_string(day) + "_10-00-00_two-players.txt"));
  }
  std::ofstream(folder.file("mine.txt"));
  // The limit counts matches only: of five, days 1 and 2 go, and mine.txt is neither counted nor
  // removed. The files are empty, so the name alone decides.
  hosts::common::prune_kept_matches(folder.path(), 3);
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"2026-12-03_10-00-00_two-players.txt",
                                      "2026-12-04_10-00-00_two-players.txt",
                                      "2026-12-05_10-00-00_two-players.txt", "mine.txt"}));
}

}  // namespace
