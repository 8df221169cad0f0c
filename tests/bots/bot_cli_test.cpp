// Bots through build/zepra's command line, as a bot author runs them: the
// options and their refusals, what a bot process is given, and a failing
// bot's headless run: status, message, and a trace and recording that
// replay exactly with no bot.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A fresh folder for one test, removed with everything in it.
class Folder {
 public:
  // Makes the folder at once, so each test that holds a Folder has files of its own even when
  // tests run side by side.
  Folder() {
    std::string pattern = testing::TempDir() + "zepra-bot-XXXXXX";
    // mkdtemp rewrites the X's inside `pattern` itself, so once it succeeds `pattern` is the real
    // folder's name. On failure the path stays empty, which tells the destructor there is nothing
    // to remove.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file that cannot be opened reads as an empty string, so a caller that needs the file to exist
// must check for content.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs zepra in `folder` with `arguments` (already shell-safe).
Outcome run_zepra(const Folder& folder, const std::string& arguments) {
  // The cd lets `arguments` use bare names such as match.txt, and the files zepra writes under
  // such names land in the folder too. With /dev/null as standard input nothing can wait on a
  // terminal.
  const std::string command = "cd '" + folder.path() + "' && '" ZEPRA_BINARY "' " + arguments +
                              " </dev/null >'" + folder.file("stdout") + "' 2>'" +
                              folder.file("stderr") + "'";
  const int raw = std::system(command.c_str());
  // system() returns a wait status, not an exit status. -1 stands for a command that did not exit
  // normally and cannot equal a real status, which is 0 to 255.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(folder.file("stdout")),
          read_file(folder.file("stderr"))};
}

void write_match_script(const Folder& folder) {
  std::ofstream script(folder.file("match.txt"));
  script << "key N\n";
  // A match is won at 10, so at one point a round the longest, 10 to 9, takes 19 start prompts; 20
  // covers it.
  for (int round = 0; round < 20; ++round) script << "idle\nkey Space\n";
  script << "idle\nkey N\n";
}

// The path has no quotes of its own because the tests put the whole command inside single quotes,
// which an inner quote would end.
const std::string kExampleBot = "python3 " ZEPRA_SOURCE_DIR "/examples/flood_fill_bot.py";

TEST(BotCliTest, HelpDescribesTheBotOptions) {
  const Folder folder;
  const Outcome outcome = run_zepra(folder, "--help");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("--bot N COMMAND"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("--bot-timeout MS"), std::string::npos) << outcome.out;
}

// One command line zepra must refuse. `name` becomes part of the test's name, and `message` is the
// whole of standard error, newline included.
struct Refusal {
  const char* name;
  const char* arguments;
  const char* message;
};

void PrintTo(const Refusal& c, std::ostream* out) {
  *out << c.name;
}

class BotRefusalTest : public testing::TestWithParam<Refusal> {};

// The script exists, so a missing file cannot be the cause of the refusal.
TEST_P(BotRefusalTest, ExitsWithTwoAndSaysWhy) {
  const Folder folder;
  write_match_script(folder);
  const Outcome outcome = run_zepra(folder, GetParam().arguments);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BotRefusalTest,
    testing::Values(Refusal{"no_such_cycle", "--headless match.txt --bot 3 'cat'",
                            "zepra: --bot N COMMAND: N is 1 or 2, not 3\n"},
                    Refusal{"one_cycle_twice", "--headless match.txt --bot 1 cat --bot 1 cat",
                            "zepra: --bot 1 is given twice\n"},
                    Refusal{"no_command", "--headless match.txt --bot 2 ' '",
                            "zepra: --bot 2 needs a command to run\n"},
                    Refusal{"online", "--headless match.txt --host 7531 --bot 1 cat",
                            "zepra: --bot cannot be used online: each side's keys are its "
                            "player's\n"},
                    Refusal{"with_the_computer_on_its_cycle",
                            "--headless match.txt --computer both --bot 2 cat",
                            "zepra: cycle 2 cannot be steered by both --bot and --computer\n"},
                    Refusal{
                        "with_a_replay", "--replay match.txt --bot 1 cat",
                        "zepra: --bot cannot be used with --replay: the recording holds every key "
                        "already\n"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(BotCliTest, ABotGetsNoDescriptorButItsStandardThree) {
  // The trace and the recording are open in zepra while the bot runs.
  const Folder folder;
  write_match_script(folder);
  const std::string bot =
      "python3 " ZEPRA_SOURCE_DIR "/tests/bots/fd_listing_bot.py fds.txt " + kExampleBot;
  const Outcome outcome = run_zepra(folder,
                                    "--headless match.txt --trace trace.jsonl "
                                    "--record match.rec --bot 1 '" +
                                        bot + "'");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // A descriptor leaked from the trace or the recording would add a line, such as 3.
  EXPECT_EQ(read_file(folder.file("fds.txt")), "0\n1\n2\n");
}

TEST(BotCliTest, AFailingBotEndsTheRunAndItsRecordingReplaysExactly) {
  const Folder folder;
  write_match_script(folder);
  // Plays thirty steps with the example bot's moves, then exits.
  const std::string bot =
      "python3 " ZEPRA_SOURCE_DIR "/tests/bots/quitting_bot.py 30 " + kExampleBot;
  const Outcome live = run_zepra(folder,
                                 "--headless match.txt --bot-timeout 5000 --trace live.jsonl "
                                 "--record match.rec --bot 2 '" +
                                     bot + "'");
  EXPECT_EQ(live.status, 3);
  // Even a bot's clean exit with status 0 fails the run. The message quotes only the first 60
  // characters of the command.
  EXPECT_EQ(live.err, "zepra: bot 2 (" + bot.substr(0, 60) + "...) exited with status 0\n");

  // The recording is run as an ordinary script without --bot, so the keys the bot pressed must
  // come from it. It ends with 0 because the failure belonged to the bot, not to the keys.
  const Outcome replay = run_zepra(folder, "--headless match.rec --trace replay.jsonl");
  EXPECT_EQ(replay.status, 0) << replay.err;
  const std::string live_trace = read_file(folder.file("live.jsonl"));
  // Two missing traces would both read as empty and compare equal, so this first shows that the
  // live one holds drawing.
  EXPECT_NE(live_trace.find("stamp_block"), std::string::npos);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both traces in full.
  EXPECT_TRUE(read_file(folder.file("replay.jsonl")) == live_trace);
}

}  // namespace
