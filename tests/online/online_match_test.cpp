// Online play end to end on 127.0.0.1: build/zepra on both sides (or one
// side and a peer that misbehaves on purpose, test_peer), each a headless
// run typing its own side's keys. Every child is bounded in time and killed
// if it overstays; all traffic stays on the loopback address.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_runs.hpp"
#include "program_identity.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using online_test::Child;
using online_test::finish;
using online_test::read_file;
using online_test::spawn;
using online_test::without_comments;
using online_test::write_match_scripts;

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
    write_match_scripts(folder_);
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
