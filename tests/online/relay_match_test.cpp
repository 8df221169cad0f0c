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
using online_test::write_file;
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
  // A headless spectator in its own folder, its script (which may type)
  // taken from the match's folder.
  Child start_watcher(const std::string& url, const std::string& code, const std::string& name,
                      const std::string& script) {
    fs::create_directories(folder_ / name);
    return spawn({ZEPRA_BINARY, "--headless", "../" + script, "--watch", code, "--relay", url,
                  "--trace", "trace.jsonl", "--record", "match.txt", "--online-timeout", "5"},
                 folder_ / name, "zepra" + std::to_string(runs_++));
  }
  // A joiner that stands still at poll 300 until the file "go" is in the
  // match's folder.
  Child start_holding_joiner(const std::string& url, const std::string& code) {
    return spawn({RELAY_TEST_PLAYER, url, code, "../join.txt", "300", "hold", "../go"},
                 folder_ / "join", "player" + std::to_string(runs_++));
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

// Two desktop programs play a whole match through the relay while a third
// watches it from the start: one trace and one recording for all three.
TEST_F(RelayMatch, TwoProgramsPlayAWholeMatchThroughARelayAndASpectatorSeesTheSame) {
  const std::string url = start_relay();
  write_file(folder_ / "nothing.txt", "");
  const Child host = start_host(url);
  const std::string code = code_of(host);
  const Child watcher = start_watcher(url, code, "watch", "nothing.txt");
  wait_for_text(watcher.err, std::regex("(watching the match)"));
  const Child join = start_joiner(url, code);
  EXPECT_EQ(finish(join, 60s), 0) << read_file(join.err);
  EXPECT_EQ(finish(host, 60s), 0) << read_file(host.err);
  EXPECT_EQ(finish(watcher, 60s), 0) << read_file(watcher.err);
  const std::string trace = read_file(folder_ / "host" / "trace.jsonl");
  EXPECT_NE(trace.find("IS THE WINNER"), std::string::npos);
  const std::string recording = without_comments(read_file(folder_ / "host" / "match.txt"));
  for (const char* side : {"join", "watch"}) {
    EXPECT_EQ(read_file(folder_ / side / "trace.jsonl"), trace) << side;
    EXPECT_EQ(without_comments(read_file(folder_ / side / "match.txt")), recording) << side;
  }
}

// Spectators: one from before the joiner came, typing all the while (its
// keys go nowhere), one come mid-match with nothing to type; both end where
// the players end, with the players' trace and recording byte for byte.
TEST_F(RelayMatch, SpectatorsFromTheStartAndComeLateSeeTheMatchThePlayersPlayed) {
  const std::string url = start_relay();
  write_file(folder_ / "nothing.txt", "");
  const Child host = start_host(url);
  const std::string code = code_of(host);
  const Child early = start_watcher(url, code, "early", "host.txt");
  wait_for_text(early.err, std::regex("(watching the match)"));
  const Child join = start_holding_joiner(url, code);
  wait_for_text(join.err, std::regex("(holding)"));
  const Child late = start_watcher(url, code, "late", "nothing.txt");
  wait_for_text(late.err, std::regex("(watching the match)"));
  write_file(folder_ / "go", "");
  EXPECT_EQ(finish(join, 60s), 0) << read_file(join.err);
  EXPECT_EQ(finish(host, 60s), 0) << read_file(host.err);
  EXPECT_EQ(finish(early, 60s), 0) << read_file(early.err);
  EXPECT_EQ(finish(late, 60s), 0) << read_file(late.err);

  const std::string trace = read_file(folder_ / "host" / "trace.jsonl");
  EXPECT_NE(trace.find("IS THE WINNER"), std::string::npos);
  const std::string recording = without_comments(read_file(folder_ / "host" / "match.txt"));
  EXPECT_NE(recording.find("key"), std::string::npos);
  for (const char* watcher : {"early", "late"}) {
    EXPECT_EQ(read_file(folder_ / watcher / "trace.jsonl"), trace) << watcher;
    EXPECT_EQ(without_comments(read_file(folder_ / watcher / "match.txt")), recording) << watcher;
  }
  EXPECT_EQ(read_file(early.err), "zepra: watching the match " + code + "\n");
}

// The relay gone mid-match: the spectator ends with the reason, keeping a
// trace and a recording of the match as far as it saw it.
TEST_F(RelayMatch, ARelayKilledMidMatchEndsTheSpectatorWithANoteAndKeepsWhatItSaw) {
  const std::string url = start_relay();
  const Child host = start_host(url);
  const std::string code = code_of(host);
  const Child watcher = start_watcher(url, code, "watch", "join.txt");
  wait_for_text(watcher.err, std::regex("(watching the match)"));
  const Child join = start_faulty_joiner(url, code, true);
  EXPECT_EQ(finish(watcher, 30s), 1) << read_file(watcher.err);
  EXPECT_NE(read_file(watcher.err).find("zepra: lost the relay at 127.0.0.1:" + port_),
            std::string::npos)
      << read_file(watcher.err);
  finish(host, 30s);
  finish(join, 30s);
  finish(*relay_, 5s);
  relay_.reset();
  // What it saw is the start of what the host played, and it is most of a
  // round.
  const std::string seen = read_file(folder_ / "watch" / "trace.jsonl");
  const std::string played = read_file(folder_ / "host" / "trace.jsonl");
  EXPECT_GT(std::count(seen.begin(), seen.end(), '\n'), 1000);
  const std::string& shorter = seen.size() < played.size() ? seen : played;
  const std::string& longer = seen.size() < played.size() ? played : seen;
  EXPECT_TRUE(longer.starts_with(shorter.substr(0, shorter.rfind("\n{\"op\":\"end_program"))));
  EXPECT_FALSE(without_comments(read_file(folder_ / "watch" / "match.txt")).empty());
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
