// The program as a player runs it: build/zepra spawned with options and a
// script, checked for its exit status, its message on standard error and the
// files it leaves (or, after a refusal, does not leave).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "temp_folder.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs zepra in `folder` with `arguments` (already shell-safe) and `input` on
// standard input. Its output files go into the folder; stdout and stderr
// are caught in files outside it, so they are not counted as outputs.
Outcome run_zepra(const TempFolder& folder, const std::string& arguments,
                  const std::string& input = "") {
  const TempFolder capture;
  write_file(capture.file("in"), input);
  const std::string command = "cd '" + folder.path().string() + "' && '" ZEPRA_BINARY "' " +
                              arguments + " <'" + capture.file("in") + "' >'" +
                              capture.file("out") + "' 2>'" + capture.file("err") + "'";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = read_file(capture.file("out"));
  outcome.err = read_file(capture.file("err"));
  return outcome;
}

TEST(Cli, HelpSucceedsAndNamesTheHeadlessOption) {
  const TempFolder folder;
  const Outcome outcome = run_zepra(folder, "--help");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("--headless"), std::string::npos);
}

struct Refusal {
  const char* name;
  const char* script;  // written to run.txt when not null
  const char* arguments;
  const char* message;  // the exact standard error, or a part of it when `exact` is false
  bool exact;
};

void PrintTo(const Refusal& c, std::ostream* out) {
  *out << c.name;
}

class RefusalTest : public testing::TestWithParam<Refusal> {};

// A refused run exits with 2 and leaves no trace, dump or shot behind.
TEST_P(RefusalTest, ExitsWithTwoWritingNothing) {
  const Refusal& c = GetParam();
  const TempFolder folder;
  if (c.script != nullptr) write_file(folder.file("run.txt"), c.script);
  const Outcome outcome = run_zepra(folder, c.arguments);
  EXPECT_EQ(outcome.status, 2);
  if (c.exact) {
    EXPECT_EQ(outcome.err, c.message);
  } else {
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  const std::vector<std::string> only_script =
      c.script != nullptr ? std::vector<std::string>{"run.txt"} : std::vector<std::string>{};
  EXPECT_EQ(folder.names(), only_script);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    testing::Values(
        Refusal{"UnknownOption", nullptr, "--bogus", "--bogus", false},
        Refusal{"MissingScript", nullptr, "--headless nope.txt --final-dump end.json",
                "zepra: cannot read script nope.txt: No such file or directory\n", true},
        Refusal{"ScriptIsAFolder", nullptr, "--headless .",
                "zepra: cannot read script .: Is a directory\n", true},
        Refusal{"BadScriptLine", "idle\nshot a.png\n# fine so far\nkey Foo\ndump b.json\n",
                "--headless run.txt --trace t.jsonl --final-dump end.json",
                "run.txt:4: unknown key 'Foo'\n", true},
        Refusal{"UnwritableTrace", "key N\n", "--headless run.txt --trace no/such/t.jsonl",
                "zepra: cannot write trace no/such/t.jsonl: No such file or directory\n", true},
        // A replay is for the window; a recording runs headless as it stands.
        Refusal{"ReplayHeadless", "key N\n", "--headless run.txt --replay r.txt",
                "zepra: --replay needs the window; --headless FILE runs a recording without one\n",
                true}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(Cli, AScriptFromStandardInputRunsAndLeavesItsOutputs) {
  const TempFolder folder;
  const Outcome outcome = run_zepra(folder, "--headless - --trace t.jsonl --final-dump end.json",
                                    "idle\nshot title.png\nkey N\nidle\ndump arena.json\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"arena.json", "end.json", "t.jsonl", "title.png"}));
  EXPECT_EQ(read_file(folder.file("title.png")).substr(1, 3), "PNG");
  // The script ran out at the start prompt, so the final state is that arena.
  EXPECT_EQ(read_file(folder.file("end.json")), read_file(folder.file("arena.json")));
  EXPECT_EQ(nlohmann::json::parse(read_file(folder.file("end.json")))["screen"], "graphics");
  std::istringstream trace(read_file(folder.file("t.jsonl")));
  std::string first;
  std::getline(trace, first);
  EXPECT_EQ(first, R"({"op":"hide_key_line"})");
}

TEST(Cli, AShotThatCannotBeWrittenExitsWithTwoNamingTheLineAndStillDumps) {
  const TempFolder folder;
  write_file(folder.file("run.txt"), "idle\nshot gone/title.png\nkey N\n");
  const Outcome outcome = run_zepra(folder, "--headless run.txt --final-dump end.json");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "run.txt:2: cannot write gone/title.png: No such file or directory\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"end.json", "run.txt"}));
}

// A headless run can be recorded too; the recording, run again, takes the
// very same path through the game.
TEST(Cli, AHeadlessRecordingReplaysCallForCall) {
  const TempFolder folder;
  write_file(folder.file("run.txt"), "key N\nidle\nkey Enter\nwait 3\nkey D\nwait 9\nkey Z\n");
  const Outcome live = run_zepra(folder, "--headless run.txt --record r.txt --trace live.jsonl");
  ASSERT_EQ(live.status, 0) << live.err;
  const std::string recording = read_file(folder.file("r.txt"));
  EXPECT_EQ(recording.rfind("# zepra ", 0), 0u) << recording;
  const Outcome again = run_zepra(folder, "--headless r.txt --trace again.jsonl");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read_file(folder.file("again.jsonl")), read_file(folder.file("live.jsonl")));
}

TEST(Cli, QuittingWithBEndsNormally) {
  const TempFolder folder;
  write_file(folder.file("run.txt"), "key N\nkey Enter\nkey B\n");
  const Outcome outcome = run_zepra(folder, "--headless run.txt --final-dump end.json");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // end_program left the graphics screen for the start-up text screen.
  const auto dump = nlohmann::json::parse(read_file(folder.file("end.json")));
  EXPECT_EQ(dump["screen"], "text");
  EXPECT_EQ(dump["rows"][0], std::string(80, ' '));
}

}  // namespace
