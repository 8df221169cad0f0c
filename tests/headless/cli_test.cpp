// The program as a player runs it: build/zepra spawned with options and a
// script, checked for its exit status, its message on standard error and the
// files it leaves (or, after a refusal, does not leave).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "run_zepra.hpp"

namespace {

TEST(Cli, HelpSucceedsAndNamesTheHeadlessOption) {
  const TempFolder folder;
  const Outcome outcome = run_zepra(folder, "--help");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("--headless"), std::string::npos);
}

// Each option's line as a person reads it: its names, the value in words,
// and none of the parser's own marks (flag defaults, ranges, sets).
TEST(Cli, HelpReadsLikeAManual) {
  const TempFolder folder;
  const std::string help = run_zepra(folder, "--help").out;
  for (const char* line :
       {"  --fullscreen, --windowed    Start in fullscreen",
        "  --scale N                   Picture size: N times 320x240, N from 1 "
        "to 16",
        "  --volume N                  Sound volume, 0 to 100 (default 50)",
        "  --computer 1|2|both         The computer steers",
        "  --level LEVEL               How well the computer plays: easy",
        "  FILE                        A recording or key script to play back"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line << " in:\n" << help;
  }
  for (const char* mark : {"{false}", "{true}", ":{", "INT in", ":from", "[0 - 100]"}) {
    EXPECT_EQ(help.find(mark), std::string::npos) << mark << " in:\n" << help;
  }
}

// Names in any case: stored as the program spells them.
TEST(Cli, OptionValuesTakeAnyCase) {
  const TempFolder folder;
  write_file(folder.file("run.txt"), "idle\nkey N\nidle\n");
  const Outcome outcome =
      run_zepra(folder, "--headless run.txt --computer 2 --level HARD --trace t.jsonl");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // "both" plays on until the script's end line.
  write_file(folder.file("watch.txt"), "end\n");
  const Outcome both = run_zepra(folder, "--headless watch.txt --computer Both --level Easy");
  EXPECT_EQ(both.status, 0) << both.err;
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
        Refusal{"UnknownOption", nullptr, "--bogus", "zepra: unknown option --bogus (try --help)\n",
                true},
        // A slip of a key, or the start of one option's name: the one meant.
        Refusal{"MistypedOption", nullptr, "--scal 3",
                "zepra: unknown option --scal; did you mean --scale? (try --help)\n", true},
        Refusal{"MistypedOptionWithItsValue", nullptr, "--headless - --trcae=t.jsonl",
                "zepra: unknown option --trcae; did you mean --trace? (try --help)\n", true},
        Refusal{"StartOfAnOption", nullptr, "--full",
                "zepra: unknown option --full; did you mean --fullscreen? (try --help)\n", true},
        // Every range and every set of names is said alike.
        Refusal{"VolumeOutOfRange", nullptr, "--headless - --volume 200",
                "zepra: --volume: needs a number from 0 to 100, not '200' (try --help)\n", true},
        Refusal{"VolumeThatIsNoNumber", nullptr, "--headless - --volume loud",
                "zepra: --volume: needs a whole number from 0 to 100, not 'loud' (try --help)\n",
                true},
        Refusal{"RoundThatIsNoNumber", nullptr, "--replay r.txt --from first",
                "zepra: --from: needs a whole number of 1 or more, not 'first' (try --help)\n",
                true},
        Refusal{"UnknownLevel", nullptr, "--headless - --computer 2 --level expert",
                "zepra: --level: needs easy, normal or hard, not 'expert' (try --help)\n", true},
        Refusal{"UnknownComputerCycle", nullptr, "--headless - --computer 3",
                "zepra: --computer: needs 1, 2 or both, not '3' (try --help)\n", true},
        Refusal{"UnknownKeyMap", nullptr, "--keys wasd --print-keys",
                "zepra: --keys: needs classic or arrows, not 'wasd' (try --help)\n", true},
        // A file without an option is played as --replay plays it.
        Refusal{"FileWithoutAnOptionIsAReplay", nullptr, "gone.txt",
                "zepra: cannot read replay gone.txt: No such file or directory\n", true},
        Refusal{"FileWithoutAnOptionWritesNoShot", "key N\nshot a.png\n", "run.txt",
                "zepra: run.txt:2: a replay writes no files, so 'shot' is refused (run it with "
                "--headless to write them)\n",
                true},
        Refusal{"TwoFilesWithoutAnOption", nullptr, "a.txt b.txt",
                "zepra: one file to play at most, not also 'b.txt' (try --help)\n", true},
        Refusal{"FileWithoutAnOptionAndReplay", "key N\n", "run.txt --replay run.txt",
                "zepra: run.txt is played as --replay would play it, so it does not go with "
                "--replay (try --help)\n",
                true},
        Refusal{"MissingScript", nullptr, "--headless nope.txt --final-dump end.json",
                "zepra: cannot read script nope.txt: No such file or directory\n", true},
        Refusal{"ScriptIsAFolder", nullptr, "--headless .",
                "zepra: cannot read script .: Is a directory\n", true},
        Refusal{"BadScriptLine", "idle\nshot a.png\n# fine so far\nkey Foo\ndump b.json\n",
                "--headless run.txt --trace t.jsonl --final-dump end.json",
                "zepra: run.txt:4: unknown key 'Foo'\n", true},
        Refusal{"UnwritableTrace", "key N\n", "--headless run.txt --trace no/such/t.jsonl",
                "zepra: --trace: cannot write no/such/t.jsonl: no such folder no/such\n", true},
        Refusal{"FinalDumpIsAFolder", "key N\n", "--headless run.txt --final-dump .",
                "zepra: --final-dump: cannot write .: it is a folder\n", true},
        // A flag is given or not; a number is plain decimal.
        Refusal{"FlagGivenANumber", nullptr, "--headless - --fullscreen=3",
                "zepra: --fullscreen takes no value, not '3' (try --help)\n", true},
        Refusal{"FlagGivenAWord", nullptr, "--headless - --mute=yes",
                "zepra: --mute takes no value, not 'yes' (try --help)\n", true},
        Refusal{"HexadecimalScale", nullptr, "--headless - --scale 0x4",
                "zepra: --scale: needs a whole number from 1 to 16, not '0x4' (try --help)\n",
                true},
        Refusal{"ScaleThatIsNoNumber", nullptr, "--headless - --scale abc",
                "zepra: --scale: needs a whole number from 1 to 16, not 'abc' (try --help)\n",
                true},
        Refusal{"ScaleOutOfRange", nullptr, "--headless - --scale 17",
                "zepra: --scale: needs a number from 1 to 16, not '17' (try --help)\n", true},
        Refusal{"HugePace", nullptr, "--headless - --pace 99999999999",
                "zepra: --pace: needs a whole number from 1 to 10000, not '99999999999' (try "
                "--help)\n",
                true},
        // Read in bounded pieces, up to a bounded size.
        Refusal{"EndlessScript", nullptr, "--headless /dev/zero",
                "zepra: script /dev/zero is larger than 64 MiB, more than any match needs\n", true},
        Refusal{"MissingOutputFolder", "key N\n", "--headless run.txt --out nowhere",
                "zepra: no such output folder nowhere\n", true},
        Refusal{"OutputFolderIsAFile", "key N\n", "--headless run.txt --out run.txt",
                "zepra: the output folder run.txt is not a folder\n", true},
        Refusal{"OutputFolderInTheWindow", nullptr, "--out .",
                "zepra: --out works only with --headless (a replay writes no files)\n", true},
        // A replay writes no file that it names, and is called a replay.
        Refusal{"ReplayWithAShot", "key N\nshot a.png\n", "--replay run.txt",
                "zepra: run.txt:2: a replay writes no files, so 'shot' is refused (run it with "
                "--headless to write them)\n",
                true},
        Refusal{"ReplayWithADump", "dump ../../x.json\n", "--replay run.txt",
                "zepra: run.txt:1: a replay writes no files, so 'dump' is refused (run it with "
                "--headless to write them)\n",
                true},
        Refusal{"MissingReplay", nullptr, "--replay gone.txt",
                "zepra: cannot read replay gone.txt: No such file or directory\n", true},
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
  EXPECT_EQ(outcome.err, "zepra: run.txt:2: cannot write gone/title.png: no such folder gone\n");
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
