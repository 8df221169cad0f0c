// Bots in a real window: two example bots play while the window keeps its
// own pace, and the recorded match replays exactly headless with no bot; a
// bot that dies is named in the title while its cycle runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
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

bool crash_message_shows(const Picture& p, int player) {
  return shows_text(p, kDefaultBox, 40, 25, 1,
                    "           PLAYER #" + std::to_string(player) + " CRASHED!", kWhite);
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
    ASSERT_TRUE(grab_when(game, 30s, [](const Picture& p) {
      return crash_message_shows(p, 1) || crash_message_shows(p, 2);
    }));
    ASSERT_TRUE(grab_when(game, 15s, start_prompt_shows)) << "no second round";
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
  // Steers ten steps, then exits.
  const std::string bot =
      "python3 " ZEPRA_SOURCE_DIR "/tests/bots/quitting_bot.py 10 " + kExampleBot;
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--pace", "300", "--bot", "1", bot});
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  game.type_keys({"N"});
  ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows));
  game.type_keys({"space"});
  // Nobody steers either cycle now: player 1 runs into player 2's trail.
  ASSERT_TRUE(grab_when(game, 30s, [](const Picture& p) { return crash_message_shows(p, 1); }));
  const std::string title = game.title();
  EXPECT_NE(title.find(" - bot 1 (" + bot.substr(0, 60) + "...) exited with status 0"),
            std::string::npos)
      << title;
  ASSERT_TRUE(game.ask_to_close());
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0));
  EXPECT_NE(game.process().standard_error().find("exited with status 0; its cycle runs on\n"),
            std::string::npos)
      << game.process().standard_error();
}

}  // namespace
