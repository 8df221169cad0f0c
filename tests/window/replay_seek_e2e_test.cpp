// Seeking in a replay in the real window: --from and the round keys land on
// a round's start prompt showing exactly the picture the straight replay
// shows there (a headless run's shot of the same place), End on the final
// score, and a replay watched with seeks back and on leaves the straight
// replay's trace, every call once. A round the recording lacks is refused
// before any window opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_e2e;

constexpr int kRounds = 20;

// Two matches nobody steers (player 1 crashes every round, and each
// round's obstacles are new), the last left with N; with
// a shot of round `shot_round`'s start prompt (counted from 1), or of the
// final score (kRounds + 1).
std::string two_matches(int shot_round = 0) {
  std::string text = "idle\nkey N\n";
  for (int round = 1; round <= kRounds; ++round) {
    text += "idle\n";
    if (round == shot_round) text += "shot place.png\n";
    text += "key Enter\n";
    if (round == 10) text += "idle\nkey Y\n";
  }
  text += "idle\n";
  if (shot_round == kRounds + 1) text += "shot place.png\n";
  text += "key N\n";
  return text;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The straight replay's picture at the place of `shot_round`, headless.
std::optional<Picture> straight_picture(const TemporaryFolder& folder, int shot_round) {
  write_file(folder.path() + "/shot.txt", two_matches(shot_round));
  Process headless({ZEPRA_BINARY, "--headless", "shot.txt"}, {}, folder.path());
  if (headless.wait_for_exit(20s) != std::optional<int>(0)) return std::nullopt;
  return read_png_file(folder.path() + "/place.png");
}

// Every screen pixel of the window's picture is the headless shot's (down
// to row `rows` of pixels, where blinking text follows).
::testing::AssertionResult shows_picture(const Picture& window, const Picture& shot,
                                         int rows = 200) {
  for (int y = 0; y < std::min(rows, shot.height); ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const Rgb seen = frame_pixel(window, kDefaultBox, shot.width, x, y);
      if (!(seen == shot.at(x, y))) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << describe(seen) << ", not "
               << describe(shot.at(x, y));
      }
    }
  }
  return ::testing::AssertionSuccess();
}

bool start_prompt_shows(const Picture& p) {
  return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
}

TEST(ReplaySeek, LandsOnTheStraightReplaysPictureOfEachRoundAndTheFinalScore) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  write_file(folder.path() + "/rec.txt", two_matches());
  VirtualScreen screen;
  GameUnderTest window(screen, {"--mute", "--replay", "rec.txt", "--from", "7"}, {}, folder.path());
  ASSERT_FALSE(window.wait_for_window().empty()) << window.process().standard_error();
  EXPECT_NE(window.title().find("replay: round 7 of 20, 0 : 6"), std::string::npos)
      << window.title();

  const struct {
    const char* keys;  // typed first ("" for none)
    int round;         // whose start prompt it lands on
  } steps[] = {{"", 7}, {"Next", 8}, {"Prior", 7}, {"Prior", 6}, {"Next", 7}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string("after '") + step.keys + "', round " + std::to_string(step.round));
    if (*step.keys != '\0') window.press_keys({step.keys});
    const std::optional<Picture> shot = straight_picture(folder, step.round);
    ASSERT_TRUE(shot);
    const std::optional<Picture> seen = grab_when(window, 10s, [&](const Picture& p) {
      return start_prompt_shows(p) && shows_picture(p, *shot);
    });
    EXPECT_TRUE(seen) << "never showed round " << step.round << "'s prompt as the straight replay";
    EXPECT_NE(window.title().find("replay: round " + std::to_string(step.round) + " of 20"),
              std::string::npos)
        << window.title();
  }

  // The final score's two lines (the winner's line below them blinks).
  const std::optional<Picture> final_shot = straight_picture(folder, kRounds + 1);
  ASSERT_TRUE(final_shot);
  window.press_keys({"End"});
  ASSERT_TRUE(grab_when(window, 10s, [&](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 1, 1, "THE FINAL SCORE IS: PLAYER 1 -", kGrey) &&
           shows_picture(p, *final_shot, 16);
  })) << "End did not show the straight replay's final score";
  EXPECT_NE(window.title().find("replay: round 20 of 20, 0 : 10"), std::string::npos)
      << window.title();
}

TEST(ReplaySeek, AReplayWatchedWithSeeksLeavesTheStraightReplaysTrace) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  write_file(folder.path() + "/rec.txt", two_matches());
  Process headless({ZEPRA_BINARY, "--headless", "rec.txt", "--trace", "straight.jsonl"}, {},
                   folder.path());
  ASSERT_EQ(headless.wait_for_exit(20s), std::optional<int>(0)) << headless.standard_error();
  const std::string straight = read_file(folder.path() + "/straight.jsonl");
  ASSERT_FALSE(straight.empty());

  VirtualScreen screen;
  GameUnderTest window(screen,
                       {"--mute", "--replay", "rec.txt", "--from", "12", "--trace", "seeks.jsonl"},
                       {}, folder.path());
  ASSERT_FALSE(window.wait_for_window().empty()) << window.process().standard_error();
  ASSERT_TRUE(grab_when(window, 10s, start_prompt_shows));
  // Back to the start, on past where it stood, back a round, then to the
  // final score, where the recording answers N and the game says goodbye.
  for (const char* key : {"Home", "Next", "Next", "Right", "Prior", "Left", "End"}) {
    window.press_keys({key});
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_EQ(window.process().wait_for_exit(30s), std::optional<int>(0))
      << window.process().standard_error();
  EXPECT_TRUE(read_file(folder.path() + "/seeks.jsonl") == straight)
      << "the trace of the replay watched with seeks differs from the straight replay's";
}

TEST(ReplaySeek, TTakesTheReplayOverAndTheRecordingHoldsBothPartsOnce) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  write_file(folder.path() + "/rec.txt", two_matches());
  VirtualScreen screen;
  {
    GameUnderTest window(screen,
                         {"--mute", "--replay", "rec.txt", "--from", "3", "--record", "new.txt",
                          "--trace", "live.jsonl"},
                         {}, folder.path());
    ASSERT_FALSE(window.wait_for_window().empty()) << window.process().standard_error();
    EXPECT_NE(window.title().find("T takes over; recording to new.txt"), std::string::npos)
        << window.title();
    ASSERT_TRUE(grab_when(window, 10s, start_prompt_shows));
    // T is refused behind the furthest place the trace holds: back a round,
    // then on again to where the replay stood.
    window.press_keys({"Prior"});
    ASSERT_TRUE(poll_until(10s, [&] {
      return window.title().find("replay: round 2 of 20") != std::string::npos;
    })) << window.title();
    window.press_keys({"t"});
    ASSERT_TRUE(poll_until(5s, [&] {
      return window.title().find("T takes over only as far as the trace reached") !=
             std::string::npos;
    })) << window.title();
    window.press_keys({"Next"});
    ASSERT_TRUE(poll_until(10s, [&] {
      return window.title().find("replay: round 3 of 20") != std::string::npos;
    })) << window.title();
    window.press_keys({"t"});
    ASSERT_TRUE(poll_until(5s, [&] {
      return window.title().find("taken over from rec.txt") != std::string::npos;
    })) << window.title();
    // Live now: any key starts the round (unless the replay's Enter came
    // first), and player 2 turns up into the top border.
    window.type_keys({"space"});
    std::this_thread::sleep_for(300ms);
    window.type_keys({"8"});
    ASSERT_TRUE(grab_when(window, 15s, [](const Picture& p) {
      return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #2 CRASHED!", kWhite);
    })) << "the keyboard did not steer after T";
    ASSERT_TRUE(window.ask_to_close());
    EXPECT_EQ(window.process().wait_for_exit(5s), std::optional<int>(0))
        << window.process().standard_error();
  }
  const std::string recording = read_file(folder.path() + "/new.txt");
  std::size_t answers = 0;
  for (std::size_t at = recording.find("\nkey N\n"); at != std::string::npos;
       at = recording.find("\nkey N\n", at + 1)) {
    ++answers;
  }
  EXPECT_EQ(answers, 1u) << "the replayed part is in the recording more than once:\n" << recording;
  EXPECT_NE(recording.find("\nkey 8\n"), std::string::npos) << recording;
  Process headless({ZEPRA_BINARY, "--headless", "new.txt", "--trace", "again.jsonl"}, {},
                   folder.path());
  EXPECT_EQ(headless.wait_for_exit(20s), std::optional<int>(0)) << headless.standard_error();
  EXPECT_TRUE(read_file(folder.path() + "/again.jsonl") == read_file(folder.path() + "/live.jsonl"))
      << "the recording of the taken-over replay does not replay it exactly";
}

TEST(ReplaySeek, TWithTheComputerHandsItOneCycleAndTheKeyboardTheOther) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  write_file(folder.path() + "/rec.txt", two_matches());
  VirtualScreen screen;
  {
    GameUnderTest window(screen,
                         {"--mute", "--replay", "rec.txt", "--from", "3", "--record", "new.txt",
                          "--trace", "live.jsonl", "--computer", "2"},
                         {}, folder.path());
    ASSERT_FALSE(window.wait_for_window().empty()) << window.process().standard_error();
    ASSERT_TRUE(grab_when(window, 10s, start_prompt_shows));
    window.press_keys({"t"});
    ASSERT_TRUE(poll_until(5s, [&] {
      return window.title().find("taken over from rec.txt") != std::string::npos;
    })) << window.title();
    // The person starts the round and steers nothing: player 1 runs into
    // something while the computer keeps player 2 going.
    window.type_keys({"space"});
    ASSERT_TRUE(grab_when(window, 20s, [](const Picture& p) {
      return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #1 CRASHED!", kWhite);
    })) << "player 1, unsteered, did not crash first";
    ASSERT_TRUE(window.ask_to_close());
    EXPECT_EQ(window.process().wait_for_exit(5s), std::optional<int>(0))
        << window.process().standard_error();
  }
  const std::string recording = read_file(folder.path() + "/new.txt");
  // The replayed part holds only the replay's keys: the computer's come
  // after the person's key at round 3's prompt.
  const std::size_t live_key = recording.find("\nkey Space\n");
  ASSERT_NE(live_key, std::string::npos) << recording;
  std::size_t first_computer_key = std::string::npos;
  for (const char* key : {"\nkey 8\n", "\nkey 2\n", "\nkey 4\n", "\nkey 6\n"}) {
    first_computer_key = std::min(first_computer_key, recording.find(key));
  }
  ASSERT_NE(first_computer_key, std::string::npos) << "the computer never steered:\n" << recording;
  EXPECT_GT(first_computer_key, live_key) << recording;
  Process headless({ZEPRA_BINARY, "--headless", "new.txt", "--trace", "again.jsonl"}, {},
                   folder.path());
  EXPECT_EQ(headless.wait_for_exit(20s), std::optional<int>(0)) << headless.standard_error();
  EXPECT_TRUE(read_file(folder.path() + "/again.jsonl") == read_file(folder.path() + "/live.jsonl"))
      << "the recording of the replay taken over with the computer does not replay it exactly";
}

TEST(ReplaySeek, ARoundTheRecordingLacksIsRefusedBeforeAnyWindow) {
  TemporaryFolder folder;
  write_file(folder.path() + "/rec.txt", two_matches());
  Process zepra({ZEPRA_BINARY, "--replay", "rec.txt", "--from", "21"}, {{"DISPLAY", ""}},
                folder.path());
  EXPECT_EQ(zepra.wait_for_exit(20s), std::optional<int>(2));
  EXPECT_EQ(zepra.standard_error(),
            "zepra: --from 21: the recording has 20 rounds, so there is no round 21\n");
}

}  // namespace
