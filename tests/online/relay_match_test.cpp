// Online play through a relay, end to end on 127.0.0.1: zepra-relay and
// build/zepra on both sides, headless, meeting by the match code the host
// prints. A whole match, and the faults: the relay killed mid-match, a
// player gone, the relay started again. A headless match takes a few tens
// of milliseconds, so the faults come from a joiner of the tests' own
// (relay_test_player) at a given poll of the match.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child_runs.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using online_test::Child;
using online_test::finish;
using online_test::read_file;
using online_test::spawn;
using online_test::without_comments;
using online_test::write_match_scripts;

// The first match of `pattern` in the file, waited for (bounded).
std::string wait_for_text(const fs::path& file, const std::regex& pattern) {
  const auto until = Clock::now() + 10s;
  while (Clock::now() < until) {
    const std::string text = read_file(file);
    std::smatch found;
    if (std::regex_search(text, found, pattern)) return found[1];
    std::this_thread::sleep_for(5ms);
  }
  ADD_FAILURE() << "never said: " << read_file(file);
  return {};
}

class RelayMatch : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("zepra-relay-match-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    for (const char* side : {"relay", "host", "join"}) fs::create_directories(folder_ / side);
    // The same two scripts as the direct online tests.
    write_match_scripts(folder_);
  }
  void TearDown() override {
    if (relay_) {
      kill(relay_->pid, SIGKILL);
      finish(*relay_, 5s);
    }
    if (!HasFailure()) fs::remove_all(folder_);
  }

  // Starts zepra-relay (on `port`, or one the system picks) and returns its URL.
  std::string start_relay(const std::string& port = "0") {
    relay_ = spawn({ZEPRA_RELAY_BINARY, "--listen", "127.0.0.1:" + port}, folder_ / "relay",
                   "relay" + std::to_string(relays_++));
    port_ = wait_for_text(relay_->err, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)\n"));
    return "ws://127.0.0.1:" + port_;
  }
  void kill_relay() {
    kill(relay_->pid, SIGKILL);
    finish(*relay_, 5s);
    relay_.reset();
  }

  Child start_host(const std::string& url) {
    return spawn({ZEPRA_BINARY, "--headless", "../host.txt", "--host", "--relay", url, "--trace",
                  "trace.jsonl", "--record", "match.txt", "--online-timeout", "5"},
                 folder_ / "host", "zepra" + std::to_string(runs_++));
  }
  Child start_joiner(const std::string& url, const std::string& code) {
    return spawn({ZEPRA_BINARY, "--headless", "../join.txt", "--join", code, "--relay", url,
                  "--trace", "trace.jsonl", "--record", "match.txt", "--online-timeout", "5"},
                 folder_ / "join", "zepra" + std::to_string(runs_++));
  }
  // A joiner that, at poll 300 (into the first round), kills the
  // relay or itself.
  Child start_faulty_joiner(const std::string& url, const std::string& code, bool kill_relay) {
    std::vector<std::string> args{RELAY_TEST_PLAYER, url, code, "../join.txt", "300"};
    if (kill_relay) {
      args.insert(args.end(), {"kill", std::to_string(relay_->pid)});
    } else {
      args.push_back("vanish");
    }
    return spawn(args, folder_ / "join", "player" + std::to_string(runs_++));
  }
  std::string code_of(const Child& host) {
    return wait_for_text(host.err, std::regex("match code: ([A-Z0-9]{4}-[A-Z0-9]{4})\n"));
  }

  fs::path folder_;
  std::optional<Child> relay_;
  std::string port_;
  int relays_ = 0;
  int runs_ = 0;
};

TEST_F(RelayMatch, TwoPlayersMeetByTheCodeAndPlayAWholeMatchAlike) {
  const std::string url = start_relay();
  const Child host = start_host(url);
  const std::string code = code_of(host);
  // Typed as a person might: small letters, no dash.
  std::string typed = code.substr(0, 4) + code.substr(5);
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Child join = start_joiner(url, typed);
  EXPECT_EQ(finish(join, 60s), 0) << read_file(join.err);
  EXPECT_EQ(finish(host, 60s), 0) << read_file(host.err);

  const std::string trace = read_file(folder_ / "host" / "trace.jsonl");
  EXPECT_EQ(trace, read_file(folder_ / "join" / "trace.jsonl"));
  EXPECT_NE(trace.find("IS THE WINNER"), std::string::npos);
  EXPECT_TRUE(trace.ends_with("{\"op\":\"end_program\"}\n"));
  EXPECT_EQ(without_comments(read_file(folder_ / "host" / "match.txt")),
            without_comments(read_file(folder_ / "join" / "match.txt")));
  // The host says its code once, on a line of its own.
  EXPECT_EQ(read_file(host.err), "match code: " + code + "\n");
}

TEST_F(RelayMatch, ARelayKilledMidMatchEndsBothPlayersWithANoteAndAFreshRelayServesANewMatch) {
  const std::string url = start_relay();
  const Child host = start_host(url);
  const Child join = start_faulty_joiner(url, code_of(host), true);
  const std::string lost = "zepra: lost the relay at 127.0.0.1:" + port_;
  EXPECT_EQ(finish(host, 30s), 1) << read_file(host.err);
  EXPECT_NE(read_file(host.err).find(lost), std::string::npos) << read_file(host.err);
  EXPECT_EQ(finish(join, 30s), 1) << read_file(join.err);
  EXPECT_NE(read_file(join.err).find(lost), std::string::npos) << read_file(join.err);
  finish(*relay_, 5s);
  relay_.reset();
  // What was played so far is kept, to where the relay went.
  const std::string trace = read_file(folder_ / "host" / "trace.jsonl");
  EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 1000);
  EXPECT_EQ(trace.find("IS THE WINNER"), std::string::npos);
  EXPECT_TRUE(trace.ends_with("\n"));
  EXPECT_FALSE(read_file(folder_ / "host" / "match.txt").empty());

  // Started again on the same port: a new match plays to its end.
  start_relay(port_);
  const Child new_host = start_host(url);
  const Child new_join = start_joiner(url, code_of(new_host));
  EXPECT_EQ(finish(new_join, 60s), 0) << read_file(new_join.err);
  EXPECT_EQ(finish(new_host, 60s), 0) << read_file(new_host.err);
  const std::string again = read_file(folder_ / "host" / "trace.jsonl");
  EXPECT_EQ(again, read_file(folder_ / "join" / "trace.jsonl"));
  EXPECT_NE(again.find("IS THE WINNER"), std::string::npos);
}

TEST_F(RelayMatch, APlayerGoneMidMatchIsToldToTheOther) {
  const std::string url = start_relay();
  const Child host = start_host(url);
  const Child join = start_faulty_joiner(url, code_of(host), false);
  EXPECT_EQ(finish(join, 30s), 128 + SIGKILL);
  EXPECT_EQ(finish(host, 30s), 1) << read_file(host.err);
  EXPECT_NE(read_file(host.err).find("PLAYER 2"), std::string::npos) << read_file(host.err);
  const std::string trace = read_file(folder_ / "host" / "trace.jsonl");
  EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 1000);
}

TEST_F(RelayMatch, AWrongCodeIsRefusedByTheRelayInOneLine) {
  const std::string url = start_relay();
  const Child join = start_joiner(url, "ZZZZ-ZZZZ");
  EXPECT_EQ(finish(join, 30s), 1) << read_file(join.err);
  EXPECT_EQ(read_file(join.err),
            "zepra: the relay refused: no match has the code ZZZZ-ZZZZ (unknown, expired or "
            "over)\n");
}

}  // namespace
