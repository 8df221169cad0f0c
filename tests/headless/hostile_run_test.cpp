// Scripts and options that would write where they should not: a shot or dump
// outside the output folder (by an absolute path, by "..", through a link),
// over something that is not a regular file, or two options naming one file.
// Each is refused before the run with status 2 and one line naming why, and
// every file around, in the run's folder and outside it, is left byte for
// byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "run_zepra.hpp"

namespace {

namespace fs = std::filesystem;

// Every entry below `root`: its kind and permissions, and its contents or
// where it links to.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    std::string what = std::to_string(status.st_mode) + ":";
    if (S_ISLNK(status.st_mode)) {
      what += fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(status.st_mode)) {
      what += read_file(entry.path().string());
    }
    seen[fs::relative(entry.path(), root).string()] = what;
  }
  return seen;
}

std::string with_victims(std::string text, const std::string& victims) {
  for (std::size_t at = text.find("%V"); at != std::string::npos; at = text.find("%V")) {
    text.replace(at, 2, victims);
  }
  return text;
}

struct Hostile {
  const char* name;
  const char* setup;      // shell commands run in the run's folder first; %V is the victims'
  const char* script;     // written to run.txt
  const char* arguments;  // %V is the victims' folder
  const char* message;    // the whole of standard error; %V as above
};

void PrintTo(const Hostile& c, std::ostream* out) {
  *out << c.name;
}

class HostileRunTest : public testing::TestWithParam<Hostile> {};

TEST_P(HostileRunTest, IsRefusedLeavingEveryFileAsItWas) {
  const Hostile& c = GetParam();
  const TempFolder victims;
  write_file(victims.file("victim"), "precious");
  ::chmod(victims.file("victim").c_str(), 0600);
  const std::string v = victims.path().string();
  const TempFolder folder;
  write_file(folder.file("run.txt"), with_victims(c.script, v));
  write_file(folder.file("old.jsonl"), "an older trace\n");
  const std::string setup = "cd '" + folder.path().string() + "' && " + with_victims(c.setup, v);
  ASSERT_EQ(std::system(setup.c_str()), 0) << setup;
  const auto here_before = snapshot(folder.path());
  const auto victims_before = snapshot(victims.path());

  const Outcome outcome = run_zepra(folder, with_victims(c.arguments, v));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, with_victims(c.message, v));
  EXPECT_EQ(snapshot(folder.path()), here_before);
  EXPECT_EQ(snapshot(victims.path()), victims_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileRunTest,
    testing::Values(
        Hostile{"AbsoluteShot", "true", "idle\nshot %V/victim\n", "--headless run.txt",
                "zepra: run.txt:2: shot writes only inside the output folder: '%V/victim' is not "
                "a relative path\n"},
        Hostile{"DumpClimbingOut", "true", "idle\ndump ../../victim\n", "--headless run.txt",
                "zepra: run.txt:2: dump writes only inside the output folder: '../../victim' "
                "climbs out with '..'\n"},
        Hostile{"ControlCharacterInAName", "true", "shot a\x1b]0;owned\x07.png\n",
                "--headless run.txt",
                "zepra: run.txt:1: shot takes no control characters in file names: "
                "'a\\x1b]0;owned\\x07.png'\n"},
        Hostile{"ShotThroughALinkedFolder", "ln -s '%V' pictures", "idle\nshot pictures/victim\n",
                "--headless run.txt",
                "zepra: run.txt:2: cannot write pictures/victim: pictures is a symbolic link, and "
                "output paths follow none\n"},
        Hostile{"ShotOntoALink", "ln -s '%V/victim' a.png", "idle\nshot a.png\n",
                "--headless run.txt",
                "zepra: run.txt:2: cannot write a.png: it is a symbolic link, and zepra replaces "
                "only regular files\n"},
        Hostile{"DumpOntoAFifo", "mkfifo a.json", "dump a.json\n", "--headless run.txt",
                "zepra: run.txt:1: cannot write a.json: it is not a regular file (a device, FIFO "
                "or socket), and zepra replaces only regular files\n"},
        Hostile{"DumpOntoAFolder", "mkdir a.json", "dump a.json\n", "--headless run.txt",
                "zepra: run.txt:1: cannot write a.json: it is a folder\n"},
        Hostile{"OutputFolderThroughALink", "mkdir out && ln -s '%V' out/up", "shot up/victim\n",
                "--headless run.txt --out out",
                "zepra: run.txt:1: cannot write up/victim: up is a symbolic link, and output "
                "paths follow none\n"},
        // Two names for one file: one output would be lost, or the input.
        Hostile{"TraceAndFinalDump", "true", "key N\n",
                "--headless run.txt --trace old.jsonl --final-dump ./old.jsonl",
                "zepra: --trace old.jsonl and --final-dump ./old.jsonl name the same file\n"},
        Hostile{"NewTraceAndFinalDump", "true", "key N\n",
                "--headless run.txt --trace new.jsonl --final-dump new.jsonl",
                "zepra: --trace new.jsonl and --final-dump new.jsonl name the same file\n"},
        Hostile{"ScriptAndTrace", "true", "key N\n", "--headless run.txt --trace ./run.txt",
                "zepra: --headless run.txt and --trace ./run.txt name the same file\n"},
        Hostile{"RecordingAndTrace", "true", "key N\n",
                "--headless run.txt --record r.txt --trace r.txt",
                "zepra: --trace r.txt and --record r.txt name the same file\n"},
        Hostile{"HardLinkedTrace", "ln old.jsonl linked.jsonl", "key N\n",
                "--headless run.txt --trace old.jsonl --final-dump linked.jsonl",
                "zepra: --trace old.jsonl and --final-dump linked.jsonl name the same file\n"},
        Hostile{"DumpOntoTheTrace", "true", "idle\ndump old.jsonl\n",
                "--headless run.txt --trace old.jsonl",
                "zepra: run.txt:2: dump old.jsonl would write over the --trace file old.jsonl\n"},
        Hostile{"ShotOntoTheScript", "true", "idle\nshot run.txt\n", "--headless run.txt",
                "zepra: run.txt:2: shot run.txt would write over the --headless file run.txt\n"},
        Hostile{"ShotOntoTheFinalDumpInAnotherSpelling", "mkdir d", "idle\nshot d/../end.json\n",
                "--headless run.txt --final-dump end.json",
                "zepra: run.txt:2: shot writes only inside the output folder: 'd/../end.json' "
                "climbs out with '..'\n"},
        Hostile{"ShotOntoTheTraceFromTheOutputFolder", "mkdir out", "idle\nshot t.jsonl\n",
                "--headless run.txt --out out --trace out/t.jsonl",
                "zepra: run.txt:2: shot t.jsonl would write over the --trace file out/t.jsonl\n"},
        // A replay writes no file at all.
        Hostile{"ReplayShootingAVictim", "true", "idle\nshot %V/victim\n", "--replay run.txt",
                "zepra: run.txt:2: a replay writes no files, so 'shot' is refused (run it with "
                "--headless to write them)\n"}),
    [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// A disk that takes no more than 1024 bytes in any one file (a file size
// limit stands in for a full disk: the writes fail alike).
constexpr const char* kFullDisk = "trap '' XFSZ; ulimit -f 2;";

std::string long_match_script() {
  std::string text = "idle\nkey N\nidle\nkey Enter\n";
  for (int i = 0; i < 100; ++i) text += "wait 1\nkey W\nwait 1\nkey D\n";
  return text;
}

TEST(FullDisk, AnOlderTraceIsLeftWholeAndTheFailureSaid) {
  const TempFolder folder;
  write_file(folder.file("run.txt"), long_match_script());
  write_file(folder.file("t.jsonl"), "{\"op\":\"an older trace\"}\n");
  const Outcome outcome = run_zepra(folder, "--headless run.txt --trace t.jsonl", "", kFullDisk);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "zepra: --trace: cannot write t.jsonl: File too large (an older file of that name is "
            "left as it was)\n");
  EXPECT_EQ(read_file(folder.file("t.jsonl")), "{\"op\":\"an older trace\"}\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"run.txt", "t.jsonl"}));
}

TEST(FullDisk, ARecordingFailureIsSaidAtOnceAndWhatWasWrittenReplays) {
  const TempFolder folder;
  write_file(folder.file("run.txt"), long_match_script());
  const Outcome outcome = run_zepra(folder, "--headless run.txt --record r.txt", "", kFullDisk);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "zepra: cannot write recording r.txt: File too large; the run goes on, unrecorded "
            "from here\n"
            "zepra: cannot write recording r.txt: the recording is incomplete\n");
  // What reached the disk is a recording cut short, and plays as one.
  const std::string recording = read_file(folder.file("r.txt"));
  EXPECT_EQ(recording.size(), 1024u);
  const Outcome replay = run_zepra(folder, "--headless r.txt");
  EXPECT_EQ(replay.status, 0) << replay.err;
}

TEST(OutputFolderOption, ShotsAndDumpsGoThereAndTheTraceWhereItIsNamed) {
  const TempFolder folder;
  std::filesystem::create_directory(folder.file("pictures"));
  const Outcome outcome = run_zepra(folder, "--headless - --out pictures --trace t.jsonl",
                                    "idle\nshot title.png\nkey N\nidle\ndump arena.json\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"pictures", "t.jsonl"}));
  EXPECT_EQ(read_file(folder.file("pictures/title.png")).substr(1, 3), "PNG");
  EXPECT_NE(read_file(folder.file("pictures/arena.json")).find("\"screen\""), std::string::npos);
}

TEST(DamagedRecording, ACutLastLineIsLeftOutWithAWarningAndTheRestPlays) {
  const TempFolder folder;
  // The recording of a match someone quit with "B", cut while "key Enter"
  // was being written: as "key E" it would speed player 1 up instead.
  write_file(folder.file("r.txt"),
             "# zepra 1.0.0 recording, 2026-12-22 14:03:10\nwait 1\nkey N\nwait 2\nkey E");
  const Outcome outcome = run_zepra(folder, "--headless r.txt --final-dump end.json");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err,
            "zepra: r.txt:5: the recording's last line was cut short, so it is left out: 'key "
            "E'\n");
  // The run ran out at the first start prompt, where the cut line would have
  // been typed.
  EXPECT_NE(read_file(folder.file("end.json")).find("\"screen\": \"graphics\""), std::string::npos);
}

TEST(ByteOrderMark, AScriptSavedWithOneRuns) {
  const TempFolder folder;
  const Outcome outcome = run_zepra(folder, "--headless - --final-dump end.json",
                                    "\xEF\xBB\xBFkey N\nkey Enter\nkey B\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
}

}  // namespace
