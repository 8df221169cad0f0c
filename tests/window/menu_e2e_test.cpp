// The menu in a real window: Esc opens it over the held game and goes back,
// Esc never reaches the game, its ways to play start new runs (by keys and
// by the pointer), the way chosen is remembered, its Quit ends the program,
// and the title says "Esc: menu" until the first key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_e2e;

// Where the main page stands on the 40x25 screen (rows and columns from 1).
constexpr int kTitleRow = 7;
constexpr int kFirstLineRow = 9;
constexpr int kLineColumn = 6;

bool main_page_shows(const Picture& p) {
  return shows_text(p, kDefaultBox, 40, kTitleRow, 19, "MENU", kMagenta) &&
         shows_text(p, kDefaultBox, 40, kFirstLineRow, kLineColumn, "ESC RESUME", kWhite);
}

bool question_shows(const Picture& p) {
  return shows_text(p, kDefaultBox, 40, 12, 1, "Do you want Instructions?", kWhite);
}

// The window point in the middle of the main page's line `line` (from 0).
int line_y(int line) {
  return static_cast<int>(((kFirstLineRow - 1 + line) * 8 + 4) * kDefaultBox.height / 200);
}

TEST(Menu, EscOpensItOverTheHeldGameAndEscGoesBackWithoutTheGameSeeingEsc) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--trace", "trace.jsonl"}, {}, folder.path());
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  ASSERT_TRUE(grab_when(game, 10s, question_shows));
  game.press_keys({"Escape"});
  const std::optional<Picture> menu = grab_when(game, 5s, main_page_shows);
  ASSERT_TRUE(menu) << "no menu after Esc";
  // The selected line, black on cyan; the question dimmed behind the box.
  EXPECT_TRUE(shows_text(*menu, kDefaultBox, 40, kFirstLineRow + 1, kLineColumn,
                         "1 TWO PLAYERS ON THIS KEYBOARD", kBlack, kCyan));
  EXPECT_FALSE(question_shows(*menu));
  game.press_keys({"Escape"});
  ASSERT_TRUE(grab_when(game, 5s, question_shows)) << "Esc did not go back to the game";
  // Had either Esc reached the game, it would have answered the question.
  std::this_thread::sleep_for(1s);
  const std::optional<Picture> later = game.grab();
  ASSERT_TRUE(later);
  EXPECT_TRUE(question_shows(*later));
  game.type_keys({"N"});
  ASSERT_TRUE(grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
  }));
  ASSERT_TRUE(game.ask_to_close());
  ASSERT_EQ(game.process().wait_for_exit(10s), std::optional<int>(0));
  const std::string trace = read_file(folder.path() + "/trace.jsonl");
  EXPECT_NE(trace.find(R"("op":"poll_key","result":"N")"), std::string::npos);
  EXPECT_EQ(trace.find(R"("result":"\u001b")"), std::string::npos) << "Esc reached the game";
}

TEST(Menu, HoldsTheClockOfAGameInPlay) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.type_keys({"N"});
  ASSERT_TRUE(grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
  }));
  // The round starts, both cycles running on; the menu holds them.
  game.press_keys({"space", "Escape"});
  const std::optional<Picture> first = grab_when(game, 5s, main_page_shows);
  ASSERT_TRUE(first);
  std::this_thread::sleep_for(700ms);
  const std::optional<Picture> second = game.grab();
  ASSERT_TRUE(second);
  EXPECT_TRUE(first->pixels == second->pixels) << "the game went on under the menu";
  // Back in the game, the round runs on to a crash.
  game.press_keys({"Escape"});
  EXPECT_TRUE(grab_when(game, 20s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #", kWhite);
  })) << "the round did not go on after the menu";
}

TEST(Menu, AWayChosenStartsANewRunIsRememberedAndQuitEnds) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder config;
  VirtualScreen screen;
  {
    GameUnderTest game(screen, {"--mute"}, {{"XDG_CONFIG_HOME", config.path()}});
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    // 2: against the computer; on its page, 2 turns to the right-hand
    // cycle and 3 plays.
    game.press_keys({"Escape", "2", "2", "3"});
    ASSERT_TRUE(poll_until(5s, [&] {
      return game.title().find("computer vs you (normal)") != std::string::npos;
    })) << game.title();
    ASSERT_TRUE(grab_when(game, 10s, question_shows)) << "no new game";
    game.press_keys({"Escape", "7"});
    ASSERT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
  }
  const std::string settings = read_file(config.path() + "/zepra/zepra.conf");
  EXPECT_NE(settings.find("[menu]\nway = computer\nlevel = normal\nside = right\n"),
            std::string::npos)
      << settings;
  // Next time the menu opens on that way.
  GameUnderTest again(screen, {"--mute"}, {{"XDG_CONFIG_HOME", config.path()}});
  ASSERT_FALSE(again.wait_for_window().empty()) << again.process().standard_error();
  again.press_keys({"Escape"});
  EXPECT_TRUE(grab_when(again, 5s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, kFirstLineRow + 2, kLineColumn, "2 AGAINST THE COMPUTER",
                      kBlack, kCyan);
  }));
  // The file's [menu] is the game's own: nothing to complain of.
  EXPECT_EQ(again.process().standard_error(), "");
}

TEST(Menu, OnlineJoinsByCodeThroughTheRelayOfTheSettingsFile) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder config;
  std::filesystem::create_directories(config.path() + "/zepra");
  // Nobody listens on port 9 of this machine: the join is tried and fails.
  std::ofstream(config.path() + "/zepra/zepra.conf") << "[online]\nrelay = ws://127.0.0.1:9\n";
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--online-timeout", "2"},
                     {{"XDG_CONFIG_HOME", config.path()}});
  const std::string first_window = game.wait_for_window();
  ASSERT_FALSE(first_window.empty()) << game.process().standard_error();
  // 4: online; on its page 4 is the code line, which takes the code typed
  // (the page's six lines stand lower than the main page's eight).
  game.press_keys({"Escape", "4", "4"});
  EXPECT_TRUE(grab_when(game, 5s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 13, 5, "4 JOIN BY CODE: _", kBlack, kCyan);
  })) << "no code line on the online page";
  game.type_keys({"a", "b", "c", "d", "2", "3", "4", "5"});
  game.press_keys({"Return"});
  // The join is tried (the title says so while it lasts), and fails at
  // once: nobody is at that relay.
  EXPECT_TRUE(poll_until(5s, [&] {
    const std::string title = game.title();
    return title.find("joining the match ABCD-2345 at the relay 127.0.0.1:9") !=
               std::string::npos ||
           title == "VOXA ZEPRA CYCLES - cannot reach the relay at 127.0.0.1:9";
  })) << game.title();
  const std::string settings = read_file(config.path() + "/zepra/zepra.conf");
  EXPECT_NE(settings.find("way = join\nplace = ABCD2345\nrelay = ws://127.0.0.1:9\n"),
            std::string::npos)
      << settings;

  // 5 watches a match by its code: the line holds the code last typed, so
  // its digit goes at once.
  GameUnderTest watcher(screen, {"--mute", "--online-timeout", "2"},
                        {{"XDG_CONFIG_HOME", config.path()}});
  ASSERT_FALSE(watcher.wait_for_window(15s, first_window).empty())
      << watcher.process().standard_error();
  watcher.press_keys({"Escape", "4", "5"});
  // Nobody is at that relay: the window says so, and the menu kept the
  // way and its relay (which the settings file takes without a word).
  EXPECT_TRUE(poll_until(10s, [&] {
    return watcher.process().standard_error().find("cannot reach the relay at 127.0.0.1:9") !=
           std::string::npos;
  })) << watcher.process().standard_error();
  const std::string watched = read_file(config.path() + "/zepra/zepra.conf");
  EXPECT_NE(watched.find("way = watch\nplace = ABCD2345\nrelay = ws://127.0.0.1:9\n"),
            std::string::npos)
      << watched;
  EXPECT_EQ(watcher.process().standard_error().find("unknown setting"), std::string::npos)
      << watcher.process().standard_error();
}

TEST(Menu, APointerPicksALine) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.press_keys({"Escape"});
  ASSERT_TRUE(grab_when(game, 5s, main_page_shows));
  game.click_at(480, line_y(3));  // 3 WATCH THE COMPUTER PLAY
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title().find("computer vs computer") != std::string::npos;
  })) << game.title();
  // A click beside the lines does nothing.
  game.press_keys({"Escape"});
  ASSERT_TRUE(grab_when(game, 5s, main_page_shows));
  game.click_at(20, line_y(7));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(game.process().running());
  game.click_at(480, line_y(7));  // 7 QUIT
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
}

TEST(Menu, TheTitleAndTheStripSayEscMenuUntilTheFirstKey) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  // The lock keys the harness pressed were no first key; N is.
  EXPECT_EQ(game.title(), "VOXA ZEPRA CYCLES - Esc: menu");
  EXPECT_TRUE(grab_when(game, 5s, [](const Picture& p) {
    return shows_note(p, {372, 808, 216, 32}, {"ESC: MENU"});
  })) << "no hint in the strip below the picture";
  game.type_keys({"N"});
  EXPECT_TRUE(poll_until(5s, [&] { return game.title() == "VOXA ZEPRA CYCLES"; })) << game.title();
  EXPECT_TRUE(grab_when(game, 5s, [](const Picture& p) {
    return !shows_note(p, {372, 808, 216, 32}, {"ESC: MENU"});
  })) << "the hint stayed after the first key";
}

}  // namespace

namespace {

// The names in `folder`, sorted.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(KeptMatches, AMatchPlayedIsKeptAndReplaysFromTheMenuAsItWasPlayed) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder data;
  const std::string folder = data.path() + "/zepra/matches";
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--pace", "400"}, {{"XDG_DATA_HOME", data.path()}});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.type_keys({"N"});
  ASSERT_TRUE(grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
  }));
  game.press_keys({"space"});
  // Nobody steers: the round ends in a crash, and the next round's prompt
  // stands with the point given until a key (the crash message before it
  // shows for a moment only, which a slow grab can miss).
  std::string score;
  const auto prompt_with_point = [&score](const Picture& p) {
    if (!shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite)) {
      return false;
    }
    for (const char* standing : {"1-0", "0-1"}) {
      const std::string p1 = std::string("P1: ") + standing[0] + " ";
      const std::string p2 = std::string("P2: ") + standing[2] + " ";
      if (shows_text(p, kDefaultBox, 40, 1, 1, p1, kWhite) &&
          shows_text(p, kDefaultBox, 40, 1, 35, p2, kWhite)) {
        score = standing;
      }
    }
    return !score.empty();
  };
  ASSERT_TRUE(grab_when(game, 20s, prompt_with_point)) << "no crash";
  // A new way to play ends the match, which is kept.
  game.press_keys({"Escape", "1"});
  ASSERT_TRUE(grab_when(game, 10s, question_shows));
  std::vector<std::string> kept;
  ASSERT_TRUE(poll_until(5s, [&] {
    kept = names_in(folder);
    return kept.size() == 2;  // the match, and the new run's beginning
  }));
  const std::string name = kept[0];
  ASSERT_TRUE(name.ends_with("_two-players.txt")) << name;
  // It ends where the match was left, with the score as it stood then.
  const std::string recording = read_file(folder + "/" + name);
  ASSERT_TRUE(recording.ends_with("end\n# final score " + score + "\n")) << recording;
  // Replayed, the kept match comes to the prompt the match was left at: a
  // picture taken where it ends shows it, with the same score.
  std::string shot_script = recording;
  shot_script.insert(shot_script.rfind("end\n"), "shot left.png\n");
  std::ofstream(data.path() + "/shot.txt", std::ios::binary) << shot_script;
  Process headless({ZEPRA_BINARY, "--headless", "shot.txt"}, {}, data.path());
  ASSERT_EQ(headless.wait_for_exit(20s), std::optional<int>(0)) << headless.standard_error();
  const std::optional<Picture> left = read_png_file(data.path() + "/left.png");
  ASSERT_TRUE(left);
  const PictureBox whole{0, 0, 320, 200};
  EXPECT_TRUE(shows_text(*left, whole, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite) &&
              shows_text(*left, whole, 40, 1, 1, std::string("P1: ") + score[0] + " ", kWhite) &&
              shows_text(*left, whole, 40, 1, 35, std::string("P2: ") + score[2] + " ", kWhite))
      << "the kept match does not replay to the prompt it was left at";
  // The list says when, who and how it stood; 1 plays it back.
  game.press_keys({"Escape", "5"});
  const std::string line = "1 " + name.substr(5, 5) + " " + name.substr(11, 2) + ":" +
                           name.substr(14, 2) + " TWO PLAYERS " + score;
  EXPECT_TRUE(grab_when(game, 5s, [&](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 12, 6, upper(line), kBlack, kCyan);
  })) << line;
  game.press_keys({"1"});
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title().find("replay of " + name) != std::string::npos;
  })) << game.title();
  // The replay runs to the kept match's end, where the window closes at
  // once: it is the last run.
  ASSERT_EQ(game.process().wait_for_exit(30s), std::optional<int>(0))
      << game.process().standard_error();
  // The run that never got past the title is not kept, nor is a replay.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{name});
}

// A replay begun from a round (--from) makes the menu's replays start from
// that round too; a kept match too short for it is refused with its reason,
// and two people play instead: nothing of the refused replay plays.
TEST(KeptMatches, AKeptMatchTooShortForTheRoundAskedIsNotPlayedAndTwoPeoplePlay) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder data;
  const std::string folder = data.path() + "/zepra/matches";
  std::filesystem::create_directories(folder);
  const auto record = [&](const std::string& keys, const std::string& path) {
    std::ofstream(data.path() + "/keys.txt", std::ios::binary) << keys;
    Process headless({ZEPRA_BINARY, "--headless", "keys.txt", "--record", path}, {}, data.path());
    return headless.wait_for_exit(20s) == std::optional<int>(0);
  };
  // Rounds enough to replay from the third for a while; a kept match of
  // one round.
  std::string rounds = "key N\nidle\n";
  for (int round = 0; round < 8; ++round) rounds += "key Enter\nidle\n";
  ASSERT_TRUE(record(rounds, "long.txt"));
  const std::string short_name = "2026-01-02_03-04-05_two-players.txt";
  ASSERT_TRUE(record("key N\nidle\nkey Enter\nidle\n", folder + "/" + short_name));
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--replay", "long.txt", "--from", "3"},
                     {{"XDG_DATA_HOME", data.path()}}, data.path());
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  ASSERT_TRUE(poll_until(10s, [&] {
    return game.title().find("replay of long.txt") != std::string::npos;
  })) << game.title();
  game.press_keys({"Escape", "5"});
  // The list's box is as wide as its longest line, centred.
  ASSERT_TRUE(grab_when(game, 5s, [](const Picture& p) {
    for (int column = 1; column <= 16; ++column) {
      if (shows_text(p, kDefaultBox, 40, 12, column, "1 01-02 03:04 TWO PLAYERS", kBlack, kCyan)) {
        return true;
      }
    }
    return false;
  })) << "the kept match is not listed";
  game.press_keys({"1"});
  EXPECT_TRUE(grab_when(game, 10s, question_shows)) << "two people do not play";
  EXPECT_TRUE(poll_until(5s, [&] { return game.title().find("replay of") == std::string::npos; }))
      << game.title();
  ASSERT_TRUE(game.ask_to_close());
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0))
      << game.process().standard_error();
  EXPECT_NE(game.process().standard_error().find("--from 3: "), std::string::npos)
      << game.process().standard_error();
}

}  // namespace

namespace {

bool yellow_below(const Picture& p, int from_y) {
  for (int y = from_y; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.at(x, y) == kYellow) return true;
    }
  }
  return false;
}

TEST(OnlineNotes, ASessionThatCannotStartStaysWithItsReasonUntilAKey) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  // Nobody listens on port 9 of this machine.
  GameUnderTest game(screen, {"--mute", "--join", "127.0.0.1:9", "--online-timeout", "2"});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  // "Esc: menu" once: the join's wait says it.
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title() == "VOXA ZEPRA CYCLES - joining 127.0.0.1:9 (Esc: menu)";
  })) << game.title();
  ASSERT_TRUE(poll_until(15s, [&] {
    return game.process().standard_error().find("cannot reach 127.0.0.1:9") != std::string::npos;
  })) << game.process().standard_error();
  // The window stays, its last picture with the reason below it.
  std::this_thread::sleep_for(2500ms);
  ASSERT_TRUE(game.process().running()) << "the window went without a word";
  // The title says so too, and no longer offers Esc for the menu.
  EXPECT_EQ(game.title(), "VOXA ZEPRA CYCLES - cannot reach 127.0.0.1:9");
  const std::optional<Picture> last = game.grab();
  ASSERT_TRUE(last);
  EXPECT_TRUE(question_shows(*last));
  EXPECT_TRUE(yellow_below(*last, kDefaultBox.height));
  game.press_keys({"space"});
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(1));
}

// Esc while the window waits for its peer to begin gives the wait up: the
// run ends saying so, and the menu opens over that end, where a way chosen
// starts a new run, and Esc leaves the last screen with the reason until a
// key.
TEST(OnlineNotes, EscWhileWaitingForThePeerGivesTheWaitUpAndOpensTheMenuOverTheEnd) {
  SKIP_WITHOUT_X_TOOLS();
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* waiting;  // in the title while the window waits
    const char* in_menu;  // pressed in the menu over the end
    bool new_run;         // a way to play chosen there
  };
  const std::string port = std::to_string(20000 + (getpid() * 13) % 30000);
  const Case cases[] = {
      {"hosting, then two players",
       {"--host", "127.0.0.1:" + port},
       "waiting for PLAYER 2",
       "1",
       true},
      // Nobody answers on port 9 of this machine: the join goes on trying.
      {"joining, then Esc", {"--join", "127.0.0.1:9"}, "joining 127.0.0.1:9", "Escape", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    VirtualScreen screen;
    std::vector<std::string> options{"--mute", "--online-timeout", "60"};
    options.insert(options.end(), test.options.begin(), test.options.end());
    GameUnderTest game(screen, options);
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    ASSERT_TRUE(poll_until(5s, [&] {
      return game.title().find(test.waiting) != std::string::npos;
    })) << game.title();
    game.press_keys({"Escape"});
    ASSERT_TRUE(poll_until(5s,
                           [&] {
                             return game.process().standard_error().find(
                                        "zepra: cancelled before the online match began") !=
                                    std::string::npos;
                           }))
        << "Esc did not give the wait up: " << game.process().standard_error();
    ASSERT_TRUE(grab_when(game, 5s, main_page_shows)) << "no menu over the end";
    game.press_keys({test.in_menu});
    if (test.new_run) {
      ASSERT_TRUE(poll_until(5s, [&] {
        return game.title().find(test.waiting) == std::string::npos;
      })) << game.title();
      EXPECT_TRUE(grab_when(game, 10s, question_shows)) << "no new game";
      game.press_keys({"Escape", "7"});
    } else {
      // The last picture with the reason below it, until a key.
      const std::optional<Picture> last =
          grab_when(game, 5s, [](const Picture& p) { return !main_page_shows(p); });
      ASSERT_TRUE(last) << "the menu stayed";
      EXPECT_TRUE(yellow_below(*last, kDefaultBox.height));
      std::this_thread::sleep_for(500ms);
      ASSERT_TRUE(game.process().running()) << "the window went without a key";
      game.press_keys({"space"});
    }
    EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
  }
}

}  // namespace

namespace {

// The options of each action of the desktop entry, by the action's name.
std::vector<std::pair<std::string, std::vector<std::string>>> desktop_actions() {
  std::vector<std::pair<std::string, std::vector<std::string>>> actions;
  std::istringstream entry(read_file(std::string(ZEPRA_SOURCE_DIR) + "/data/zepra.desktop"));
  bool in_action = false;
  std::string name;
  for (std::string line; std::getline(entry, line);) {
    if (line.starts_with("[")) in_action = line.starts_with("[Desktop Action ");
    if (!in_action) continue;
    if (line.starts_with("Name=")) name = line.substr(5);
    if (line.starts_with("Exec=zepra")) {
      std::istringstream words(line.substr(10));
      std::vector<std::string> options;
      for (std::string word; words >> word;) options.push_back(word);
      actions.emplace_back(name, options);
    }
  }
  return actions;
}

TEST(DesktopEntry, ItsActionsStartWhatTheySay) {
  SKIP_WITHOUT_X_TOOLS();
  const auto actions = desktop_actions();
  ASSERT_EQ(actions.size(), 2u);
  const std::map<std::string, std::string> titles = {
      {"Play against the computer", "you vs computer (normal)"},
      {"Watch a demonstration", "computer vs computer (normal)"},
  };
  VirtualScreen screen;
  for (const auto& [name, options] : actions) {
    SCOPED_TRACE(name);
    ASSERT_EQ(titles.count(name), 1u);
    std::vector<std::string> arguments = options;
    arguments.push_back("--mute");
    GameUnderTest game(screen, arguments);
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    EXPECT_TRUE(poll_until(5s, [&] {
      return game.title().find(titles.at(name)) != std::string::npos;
    })) << game.title();
    game.press_keys({"Escape", "7"});
    EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
  }
}

}  // namespace

namespace {

TEST(Menu, AGamepadMovesAndChoosesOnIt) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  const std::string pad = folder.path() + "/pad.txt";
  const auto send = [&](const std::string& line) {
    std::ofstream(pad, std::ios::app) << line << "\n";
    std::this_thread::sleep_for(150ms);
  };
  std::ofstream(pad, std::ios::trunc).flush();
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute"}, {{"ZEPRA_TEST_PAD", pad}});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  send("plug");
  ASSERT_TRUE(poll_until(5s, [&] {
    return game.title().find("pad connected") != std::string::npos;
  })) << game.title();
  game.press_keys({"Escape"});
  ASSERT_TRUE(grab_when(game, 5s, main_page_shows));
  // Down twice from "1 TWO PLAYERS": "3 WATCH THE COMPUTER PLAY"; A chooses.
  for (const char* button : {"dpdown", "dpdown"}) {
    send(std::string("press ") + button);
    send(std::string("release ") + button);
  }
  EXPECT_TRUE(grab_when(game, 5s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, kFirstLineRow + 3, kLineColumn,
                      "3 WATCH THE COMPUTER PLAY", kBlack, kCyan);
  }));
  send("press a");
  send("release a");
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title().find("computer vs computer") != std::string::npos;
  })) << game.title();
}

}  // namespace
