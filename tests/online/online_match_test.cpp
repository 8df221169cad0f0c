// Online play end to end on 127.0.0.1: build/zepra on both sides (or one
// side and a peer that misbehaves on purpose, test_peer), each a headless
// run typing its own side's keys. Every child is bounded in time and killed
// if it overstays; all traffic stays on the loopback address.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_identity.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The lines of a recording that are not comments (its header names the file
// and the time it was made).
std::string without_comments(const std::string& text) {
  std::istringstream in(text);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (!line.starts_with("#")) kept += line + "\n";
  }
  return kept;
}

struct Child {
  pid_t pid = -1;
  fs::path err;
};

Child spawn(const std::vector<std::string>& args, const fs::path& folder, const std::string& name) {
  Child child;
  child.err = folder / (name + ".err");
  child.pid = fork();
  if (child.pid == 0) {
    fs::current_path(folder);
    std::FILE* err = std::freopen(child.err.c_str(), "w", stderr);
    std::FILE* out = std::freopen((folder / (name + ".out")).c_str(), "w", stdout);
    (void)err;
    (void)out;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The exit status, or nothing when it had to be killed after `limit`.
std::optional<int> finish(const Child& child, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  int status = 0;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// A port of this test's own, so tests running side by side do not meet.
std::string port_for(int offset) {
  return std::to_string(20000 + (getpid() * 7 + offset) % 30000);
}

class OnlineMatch : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("zepra-online-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "host");
    fs::create_directories(folder_ / "join");
    // The host answers every prompt and steers now and then; the joiner
    // steers only. A round ends early or late; either way the host's
    // script holds enough answers for the longest match, and then "N".
    std::string host = "idle\nkey n\n";
    std::string join;
    for (int round = 0; round < 20; ++round) {
      host += "idle\nkey Space\nwait 5\nkey W\nwait 3\nkey D\n";
      join += "idle\nwait 8\nkey 2\nwait 4\nkey 4\n";
    }
    host += "idle\nkey N\n";
    write_file(folder_ / "host.txt", host);
    write_file(folder_ / "join.txt", join);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }
  std::vector<std::string> zepra(std::vector<std::string> args) const {
    args.insert(args.begin(), ZEPRA_BINARY);
    return args;
  }
  fs::path folder_;
};

TEST_F(OnlineMatch, TwoPeersPlayAWholeMatchAlike) {
  const std::string port = port_for(0);
  const Child host = spawn(zepra({"--headless", "../host.txt", "--host", "127.0.0.1:" + port,
                                  "--trace", "trace.jsonl", "--record", "match.txt"}),
                           folder_ / "host", "zepra");
  const Child join = spawn(zepra({"--headless", "../join.txt", "--join", "127.0.0.1:" + port,
                                  "--trace", "trace.jsonl", "--record", "match.txt"}),
                           folder_ / "join", "zepra");
  EXPECT_EQ(finish(join, std::chrono::seconds(60)), 0) << read_file(join.err);
  EXPECT_EQ(finish(host, std::chrono::seconds(60)), 0) << read_file(host.err);

  const std::string trace = read_file(folder_ / "host" / "trace.jsonl");
  EXPECT_EQ(trace, read_file(folder_ / "join" / "trace.jsonl"));
  // A whole match: ten points to the winner, the farewell, the end.
  EXPECT_NE(trace.find("IS THE WINNER"), std::string::npos);
  EXPECT_TRUE(trace.ends_with("{\"op\":\"end_program\"}\n"));
  const std::string recording = read_file(folder_ / "host" / "match.txt");
  EXPECT_EQ(without_comments(recording),
            without_comments(read_file(folder_ / "join" / "match.txt")));

  // The recording replays the same game with nobody on the other side.
  const Child replay = spawn(zepra({"--headless", "match.txt", "--trace", "replay.jsonl"}),
                             folder_ / "host", "replay");
  EXPECT_EQ(finish(replay, std::chrono::seconds(30)), 0) << read_file(replay.err);
  EXPECT_EQ(read_file(folder_ / "host" / "replay.jsonl"), trace);
}

TEST_F(OnlineMatch, APeerKilledMidMatchEndsTheOtherWithinTheTimeout) {
  const std::string port = port_for(1);
  const Child host = spawn(zepra({"--headless", "../host.txt", "--host", "127.0.0.1:" + port,
                                  "--online-timeout", "2", "--record", "match.txt"}),
                           folder_ / "host", "zepra");
  const auto started = Clock::now();
  const Child peer =
      spawn({TEST_PEER_BINARY, "vanish", port, "../join.txt", "300"}, folder_ / "join", "peer");
  EXPECT_EQ(finish(peer, std::chrono::seconds(30)), 128 + SIGKILL) << read_file(peer.err);
  EXPECT_EQ(finish(host, std::chrono::seconds(30)), 1);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(8));
  const std::string err = read_file(host.err);
  EXPECT_NE(err.find("zepra: waiting for PLAYER 2"), std::string::npos) << err;
  EXPECT_NE(err.find("zepra: PLAYER 2 is gone: no word for 2 s"), std::string::npos) << err;
  // The recording is kept, ends where the run stopped and replays.
  const std::string recording = read_file(folder_ / "host" / "match.txt");
  EXPECT_TRUE(recording.ends_with("end\n")) << recording.substr(recording.size() - 100);
  const Child replay = spawn(zepra({"--headless", "match.txt"}), folder_ / "host", "replay");
  EXPECT_EQ(finish(replay, std::chrono::seconds(30)), 0) << read_file(replay.err);
}

TEST_F(OnlineMatch, AJoinerWithNoHostSaysItCannotReachIt) {
  const std::string place = "127.0.0.1:" + port_for(40);
  const Child join =
      spawn(zepra({"--headless", "../join.txt", "--join", place, "--online-timeout", "1"}),
            folder_ / "join", "zepra");
  EXPECT_EQ(finish(join, std::chrono::seconds(20)), 1);
  EXPECT_EQ(read_file(join.err), "zepra: cannot reach " + place + "\n");
}

struct Misbehaviour {
  const char* mode;
  std::vector<std::string> host_says;  // in the zepra's message
  int peer_status;
  std::vector<std::string> peer_says;
};

class MisbehavingPeer : public OnlineMatch, public testing::WithParamInterface<Misbehaviour> {};

TEST_P(MisbehavingPeer, EndsTheSessionWithAOneLineReason) {
  const std::string port = port_for(2 + static_cast<int>(GetParam().mode[0]));
  const Child host = spawn(
      zepra({"--headless", "../host.txt", "--host", "127.0.0.1:" + port, "--online-timeout", "5"}),
      folder_ / "host", "zepra");
  const Child peer = spawn({TEST_PEER_BINARY, GetParam().mode, port}, folder_ / "join", "peer");
  EXPECT_EQ(finish(host, std::chrono::seconds(20)), 1);
  EXPECT_EQ(finish(peer, std::chrono::seconds(20)), GetParam().peer_status) << read_file(peer.err);
  const std::string err = read_file(host.err);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  for (const std::string& part : GetParam().host_says) {
    EXPECT_NE(err.find(part), std::string::npos) << err;
  }
  const std::string peer_err = read_file(peer.err);
  for (const std::string& part : GetParam().peer_says) {
    EXPECT_NE(peer_err.find(part), std::string::npos) << peer_err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Online, MisbehavingPeer,
    testing::Values(
        Misbehaviour{"garbage", {"zepra: PLAYER 2 sent a bad message (", "cut short"}, 0, {}},
        Misbehaviour{"version",
                     {"zepra: refused PLAYER 2: it runs zepra 0.0.0-other",
                      std::string("this is zepra ") + app::kVersion},
                     1,
                     {"the host refused this side: it runs zepra " + std::string(app::kVersion),
                      "this is zepra 0.0.0-other"}}),
    [](const testing::TestParamInfo<Misbehaviour>& info) { return std::string(info.param.mode); });

}  // namespace
