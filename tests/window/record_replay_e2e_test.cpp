// Matches played in a real window with --record, then replayed: headless
// and in the window. Each replay must make every service call the live
// match made, in order and with the same results (the --trace files are
// equal byte for byte), which is every pixel and every tone request; keys
// typed at a replay do nothing but Esc, which ends it; and a replay file
// that cannot be played is refused before any window opens.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_e2e;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The line just before the first `line` ("" if there is none).
std::string line_before(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == line) return lines[i - 1];
  }
  return {};
}

void expect_a_recording(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("# zepra 1.0.0 recording, 20", 0), 0u) << text;
  EXPECT_EQ(lines.back(), "end") << text;
}

bool start_prompt_shows(const Picture& p) {
  return shows_text(p, kDefaultBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
}

// Replays folder/rec.txt headless and in the window (typing keys at the
// window replay that it must ignore), each with a trace that must equal the
// live one, folder/live.jsonl.
void expect_exact_replays(const VirtualScreen& screen, const TemporaryFolder& folder,
                          int live_status) {
  const std::string live = read_file(folder.path() + "/live.jsonl");
  ASSERT_FALSE(live.empty());

  Process headless({ZEPRA_BINARY, "--headless", "rec.txt", "--trace", "headless.jsonl"}, {},
                   folder.path());
  EXPECT_EQ(headless.wait_for_exit(20s), std::optional<int>(live_status))
      << headless.standard_error();
  EXPECT_TRUE(read_file(folder.path() + "/headless.jsonl") == live)
      << "the headless replay's calls differ from the live match's";

  GameUnderTest window(
      screen, {"--mute", "--replay", "rec.txt", "--trace", "window.jsonl", "--pace", "300"}, {},
      folder.path());
  ASSERT_FALSE(window.wait_for_window().empty()) << window.process().standard_error();
  EXPECT_NE(window.title().find(" - replay of rec.txt"), std::string::npos) << window.title();
  // "B" quits and "R" restarts a live match; "Y" and "N" answer questions.
  // (Space and the cursor keys seek in a replay: not typed here.)
  window.type_keys({"B", "R", "N", "Y", "Return"});
  EXPECT_EQ(window.process().wait_for_exit(30s), std::optional<int>(live_status))
      << window.process().standard_error();
  EXPECT_TRUE(read_file(folder.path() + "/window.jsonl") == live)
      << "the window replay's calls differ from the live match's";
}

TEST(Recording, ASteeredMatchReplaysExactlyHeadlessAndInTheWindow) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  VirtualScreen screen;
  {
    GameUnderTest game(screen,
                       {"--mute", "--pace", "200", "--record", "rec.txt", "--trace", "live.jsonl"},
                       {}, folder.path());
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    EXPECT_NE(game.title().find(" - recording to rec.txt"), std::string::npos) << game.title();
    game.type_keys({"N"});
    ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows));
    // Player 2 turns up into the top border whenever the "8" arrives.
    game.type_keys({"space", "8"});
    ASSERT_TRUE(grab_when(game, 15s, [](const Picture& p) {
      return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #2 CRASHED!", kWhite);
    }));
    ASSERT_TRUE(grab_when(game, 15s, start_prompt_shows)) << "no second round";
    ASSERT_TRUE(game.ask_to_close());
    EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(0))
        << game.process().standard_error();
  }
  const std::string recording = read_file(folder.path() + "/rec.txt");
  expect_a_recording(recording);
  EXPECT_NE(recording.find("\nkey 8\n"), std::string::npos) << recording;
  expect_exact_replays(screen, folder, 0);
}

TEST(Recording, ABreakDuringTheCrashChirpIsRecordedToItsMomentAndReplays) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  const std::string sound_file = temporary_sound_path();
  std::remove(sound_file.c_str());
  VirtualScreen screen;
  {
    // At half pace the chirp lasts some 0.8 s: time to hear it begin and
    // press the break key before it ends.
    GameUnderTest game(screen, {"--pace", "50", "--record", "rec.txt", "--trace", "live.jsonl"},
                       {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound_file}},
                       folder.path());
    ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
    game.type_keys({"N"});
    ASSERT_TRUE(grab_when(game, 10s, start_prompt_shows));
    // Nobody steers: player 1 runs into player 2, and the chirp is the
    // first sound of the game.
    game.type_keys({"space"});
    const bool heard = poll_until(30s, [&] {
      for (const std::int16_t sample : read_samples(sound_file)) {
        if (sample >= kLoud || sample <= -kLoud) return true;
      }
      return false;
    });
    ASSERT_TRUE(heard) << "no chirp";
    game.type_keys({"ctrl+Pause"});
    EXPECT_EQ(game.process().wait_for_exit(15s), std::optional<int>(0))
        << "the break did not end the program during the chirp";
  }
  std::remove(sound_file.c_str());
  const std::string recording = read_file(folder.path() + "/rec.txt");
  expect_a_recording(recording);
  // The break came at a tone, not at a poll: placed by moments.
  const std::string before = line_before(lines_of(recording), "key Break");
  EXPECT_NE(before.find(" moments"), std::string::npos) << recording;
  const std::vector<std::string> live = lines_of(read_file(folder.path() + "/live.jsonl"));
  ASSERT_FALSE(live.empty());
  EXPECT_EQ(live.back().rfind("{\"op\":\"play_tone\"", 0), 0u)
      << "the live match did not end at a tone: " << live.back();
  expect_exact_replays(screen, folder, 0);
}

TEST(Recording, AFullDiskIsSaidAtOnceInTheTitleWhileTheMatchGoesOn) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--record", "rec.txt"}, {}, folder.path());
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  // The disk fills up: from now on not one byte more fits into the file.
  const auto written = static_cast<rlim_t>(std::filesystem::file_size(folder.path() + "/rec.txt"));
  const rlimit full{written, written};
  ASSERT_EQ(prlimit(game.process().pid(), RLIMIT_FSIZE, &full, nullptr), 0);
  game.type_keys({"N"});
  EXPECT_TRUE(poll_until(5s, [&] {
    return game.title().find("NOT recording: File too large") != std::string::npos;
  })) << game.title();
  EXPECT_NE(game.process().standard_error().find(
                "zepra: cannot write recording rec.txt: File too large; the match goes on, "
                "unrecorded\n"),
            std::string::npos)
      << game.process().standard_error();
  // The match goes on.
  EXPECT_TRUE(grab_when(game, 10s, start_prompt_shows)) << "no arena after the title question";
  ASSERT_TRUE(game.ask_to_close());
  EXPECT_EQ(game.process().wait_for_exit(5s), std::optional<int>(2))
      << game.process().standard_error();
}

TEST(Replay, OtherKeysDoNothingAndTheMenuEndsIt) {
  SKIP_WITHOUT_X_TOOLS();
  TemporaryFolder folder;
  {
    std::ofstream script(folder.path() + "/three.txt");
    script << "idle\nkey N\nidle\nkey Enter\nidle\nkey Enter\nidle\nkey Enter\n";
  }
  VirtualScreen screen;
  GameUnderTest game(screen, {"--mute", "--replay", "three.txt"}, {}, folder.path());
  ASSERT_FALSE(game.wait_for_window().empty()) << game.process().standard_error();
  ASSERT_TRUE(grab_when(game, 10s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 1, 1, "P1: 0 ", kWhite);
  }));
  // "B" would end a live match at once.
  game.type_keys({"B"});
  EXPECT_TRUE(grab_when(game, 15s, [](const Picture& p) {
    return shows_text(p, kDefaultBox, 40, 25, 1, "           PLAYER #1 CRASHED!", kWhite);
  })) << "the round did not go on";
  // Esc opens the menu over the replay; its Quit ends it.
  game.type_keys({"Escape"});
  EXPECT_TRUE(game.process().running());
  game.type_keys({"7"});
  EXPECT_EQ(game.process().wait_for_exit(3s), std::optional<int>(0));
}

struct Refusal {
  const char* name;
  const char* script;  // written to match.txt when not null
  std::vector<std::string> arguments;
  const char* message;
};

void PrintTo(const Refusal& value, std::ostream* out) {
  *out << value.name;
}

class RefusedWindowRun : public testing::TestWithParam<Refusal> {};

// No display at all: had the game tried to open its window it would have
// said so and ended with 1; what can be refused is refused first, and
// nothing is written.
TEST_P(RefusedWindowRun, SaysWhyInOneLineWithStatusTwoBeforeAnyWindow) {
  const Refusal& refusal = GetParam();
  TemporaryFolder folder;
  if (refusal.script != nullptr) std::ofstream(folder.path() + "/match.txt") << refusal.script;
  std::vector<std::string> argv{ZEPRA_BINARY};
  argv.insert(argv.end(), refusal.arguments.begin(), refusal.arguments.end());
  Process game(argv, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
               folder.path());
  EXPECT_EQ(game.wait_for_exit(10s), std::optional<int>(2));
  EXPECT_EQ(game.standard_error(), std::string(refusal.message) + "\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, refusal.script != nullptr ? std::vector<std::string>{"match.txt"}
                                            : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RefusedWindowRun,
    testing::Values(
        Refusal{"MissingReplay",
                nullptr,
                {"--replay", "gone.txt", "--trace", "t.jsonl"},
                "zepra: cannot read replay gone.txt: No such file or directory"},
        Refusal{"ReplayOfAFolder",
                nullptr,
                {"--replay", "."},
                "zepra: cannot read replay .: Is a directory"},
        Refusal{"BadLineInTheReplay",
                "# a match\nwait 1\nkey N\nkey Enterr\nend\n",
                {"--replay", "match.txt", "--trace", "t.jsonl"},
                "zepra: match.txt:4: unknown key 'Enterr'"},
        Refusal{"TraceOntoTheReplay",
                "key N\n",
                {"--replay", "match.txt", "--trace", "./match.txt"},
                "zepra: --replay match.txt and --trace ./match.txt name the same file"},
        Refusal{"RecordOntoTheReplay",
                "key N\n",
                {"--replay", "match.txt", "--record", "./match.txt"},
                "zepra: --replay match.txt and --record ./match.txt name the same file"},
        Refusal{"UnwritableRecording",
                nullptr,
                {"--record", "no/such/r.txt"},
                "zepra: --record: cannot write no/such/r.txt: no such folder no/such"},
        Refusal{"UnwritableTrace",
                nullptr,
                {"--trace", "no/such/t.jsonl", "--record", "r.txt"},
                "zepra: --trace: cannot write no/such/t.jsonl: no such folder no/such"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
