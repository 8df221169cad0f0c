// Bots in a real window: two example bots play while the window keeps its
// own pace, and the recorded match replays exactly headless with no bot; a
// bot that dies is named in the title while its cycle runs on.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_e2e;

const std::string kExampleBot = "python3 " ZEPRA_SOURCE_DIR "/examples/flood_fill_bot.py";

bool start_prompt_shows(const Picture& p) {
  return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
}

// A round's start prompt with the score standing at `player1` : `player2`.
bool round_waits_at(const Picture& p, int player1, int player2) {
  return start_prompt_shows(p) &&
         shows_text(p, kDefaultBox, 40, 1, 1, "P1: " + std::to_string(player1) + " ", kWhite) &&
         shows_text(p, kDefaultBox, 40, 1, 35, "P2: " + std::to_string(player2) + " ", kWhite);
}

// Whether every child process of `parent` has ended (gone, or a zombie its
// parent has not yet reaped).
bool no_child_runs(pid_t parent) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string stat = read_file(entry.path().string() + "/stat");
    // "pid (command) state ppid ...": the command may hold spaces and ')'.
    const std::size_t after_command = stat.rfind(')');
    if (after_command == std::string::npos) continue;
    std::istringstream fields(stat.substr(after_command + 1));
    char state = 0;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent && state != 'Z') return false;
  }
  return true;
}

TEST(Bots, TwoBotsPlayInTheWindowAndTheRecordingReplaysExactly) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  VirtualScreen screen;
  {
    GameUnderTest game(screen,
                       {"--mute", "--pace", "300", "--record", "rec.txt", "--trace", "live.jsonl",
                        "--bot", "1", kExampleBot, "--bot", "2", kExampleBot},
                       {}, folder.path());
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    game.type_keys({"N"});
    ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows));
    game.type_keys({"space"});
    // The round ends in a crash, and the next round's prompt stands with the
    // point given, until a key (the crash message before it shows for a
    // moment only, which a slow grab can miss).
    ASSERT_TRUE(grab_when(game, 30s, [](const Picture& p) {
      return round_waits_at(p, 1, 0) || round_waits_at(p, 0, 1);
    })) << "no second round";
    ASSERT_TRUE(game.ask_to_close());
    EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
    EXPECT_EQ(game.process().standard_error(), "");
  }
  // The bots steered: their keys are in the recording like a player's.
  const std::string recording = read_file(folder.path() + "/rec.txt");
  bool steered = false;
  for (const char* key : {"W", "Z", "A", "D", "8", "2", "4", "6"}) {
    steered = steered || recording.find(std::string("\nkey ") + key + "\n") != std::string::npos;
  }
  EXPECT_TRUE(steered) << recording;

  Process replay({ZEPRA_BINARY, "--headless", "rec.txt", "--trace", "replay.jsonl"}, {},
                 folder.path());
  EXPECT_EQ(replay.wait_for_exit(20s), std::optional<int>(0)) << replay.standard_error();
  const std::string live = read_file(folder.path() + "/live.jsonl");
  ASSERT_FALSE(live.empty());
  EXPECT_TRUE(read_file(folder.path() + "/replay.jsonl") == live)
      << "the replay's calls differ from the live match's";
}

TEST(Bots, ADeadBotIsNamedInTheTitleAndItsCycleRunsOn) {
  SKIP_WITHOUT_X_TOOLS();
  // Exits at the first step it is asked, before it has steered: nothing
  // steers either cycle, however late the bot's program gets going. (A bot
  // that steers before it dies steers for as many steps as it keeps up with
  // the window's pace, which a loaded machine decides: near the head-on
  // meeting it turns cycle 1 away, and cycle 2 crashes instead.)
  const std::string bot =
      "python3 " ZEPRA_SOURCE_DIR "/tests/bots/quitting_bot.py 0 " + kExampleBot;
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--pace", "300", "--bot", "1", bot});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.type_keys({"N"});
  ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows));
  game.type_keys({"space"});
  // Player 1 runs head-on into player 2's trail: player 2 has the point at
  // the next round's prompt, which stays until a key (the crash message
  // before it shows for a moment only, which a slow grab can miss).
  ASSERT_TRUE(grab_when(game, 30s, [](const Picture& p) { return round_waits_at(p, 0, 1); }));
  // The game hears of the bot's end at its first call after it; the bot
  // may still be starting on a loaded machine. Once it is gone for sure,
  // the next round's calls hear of it, and its cycle runs on unsteered.
  ASSERT_TRUE(poll_until(30s, [&] { return no_child_runs(game.process().pid()); }))
      << "the bot never exited";
  game.type_keys({"space"});
  ASSERT_TRUE(grab_when(game, 30s, [](const Picture& p) { return round_waits_at(p, 0, 2); }));
  const std::string named = " - bot 1 (" + bot.substr(0, 60) + "...) exited with status 0";
  EXPECT_TRUE(poll_until(10s, [&] { return game.title().find(named) != std::string::npos; }))
      << game.title();
  ASSERT_TRUE(game.ask_to_close());
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
  EXPECT_NE(game.process().standard_error().find("exited with status 0; its cycle runs on\n"),
            std::string::npos)
      << game.process().standard_error();
}

}  // namespace
