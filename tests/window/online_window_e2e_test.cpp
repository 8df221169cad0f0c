// Online play in two windows on one X screen: one hosts on 127.0.0.1, the
// other joins, each typed at by xdotool as its own player would. They play
// a whole match, and the two --trace files are the same byte for byte. And
// a window that watches a match two headless players play through
// zepra-relay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "e2e_checks.hpp"
#include "e2e_harness.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_e2e;

// Both windows at twice 320x240, side by side, so neither hides the other.
constexpr PictureBox kHalfBox{0, 0, 640, 400};

bool start_prompt_shows(const Picture& p) {
  return shows_text(p, kHalfBox, 40, 25, 1, "        PRESS ANY KEY TO START", kWhite);
}

TEST(OnlineWindows, HostAndJoinerPlayAWholeMatchWithTheSameTrace) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  TemporaryFolder host_folder, join_folder;
  const std::string port = std::to_string(20000 + (getpid() * 11) % 30000);
  GameUnderTest host(
      screen, {"--mute", "--scale", "2", "--host", "127.0.0.1:" + port, "--trace", "live.jsonl"},
      {}, host_folder.path());
  const std::string host_window = host.wait_for_window();
  ASSERT_FALSE(host_window.empty()) << host.process().standard_error();
  EXPECT_NE(host.title().find("waiting for PLAYER 2 to join on port " + port), std::string::npos)
      << host.title();
  GameUnderTest join(
      screen, {"--mute", "--scale", "2", "--join", "127.0.0.1:" + port, "--trace", "live.jsonl"},
      {}, join_folder.path(), Locks::AsTheyStart);
  const std::string join_window = join.wait_for_window(15s, host_window);
  ASSERT_FALSE(join_window.empty()) << join.process().standard_error();
  run_for_output({"xdotool", "windowmove", host_window, "0", "0"}, {{"DISPLAY", screen.display()}});
  run_for_output({"xdotool", "windowmove", join_window, "640", "0"},
                 {{"DISPLAY", screen.display()}});
  EXPECT_TRUE(poll_until(10s, [&] {
    return host.title().find("PLAYER 2 at 127.0.0.1") != std::string::npos;
  })) << host.title();
  EXPECT_TRUE(poll_until(
      10s, [&] { return join.title().find("PLAYER 1 at 127.0.0.1") != std::string::npos; }))
      << "title: " << join.title() << "\nhost: " << host.title();

  // The joiner says no to the instructions; from then on the host starts
  // each round, and turns cycle 1 back into its own trail a moment later,
  // until player 2 has ten points. The joiner steers cycle 2 up in the
  // first round.
  // (The host's window turned CapsLock on for the whole X screen, so the
  // joiner's plain letter keys give capitals.)
  join.press_keys({"n"});
  int rounds = 0;
  for (; rounds < 12; ++rounds) {
    if (!grab_when(host, 15s, start_prompt_shows)) break;
    host.type_keys({"space"});
    if (rounds == 0) join.type_keys({"8"});
    std::this_thread::sleep_for(400ms);
    host.type_keys({"A"});
  }
  EXPECT_EQ(rounds, 10);
  // The final score and the question: the joiner answers it.
  std::this_thread::sleep_for(1s);
  join.press_keys({"n"});
  EXPECT_EQ(join.process().wait_for_exit(20s), 0) << join.process().standard_error();
  EXPECT_EQ(host.process().wait_for_exit(20s), 0) << host.process().standard_error();
  const std::string trace = read_file(host_folder.path() + "/live.jsonl");
  EXPECT_NE(trace.find("PLAYER TWO IS THE WINNER"), std::string::npos);
  EXPECT_TRUE(trace == read_file(join_folder.path() + "/live.jsonl"))
      << "the two windows' traces differ";
}

// What a headless side says on standard error, once it has said it.
std::string said(Process& process, const std::regex& pattern) {
  std::string found;
  poll_until(10s, [&] {
    std::smatch match;
    const std::string text = process.standard_error();
    if (!std::regex_search(text, match, pattern)) return false;
    found = match[1];
    return true;
  });
  return found;
}

TEST(OnlineWindows, ASpectatorWindowWatchesAMatchThroughARelayAndTypesNothing) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  TemporaryFolder relay_folder, host_folder, join_folder, watch_folder;
  Process relay({ZEPRA_RELAY_BINARY, "--listen", "127.0.0.1:0"}, {}, relay_folder.path());
  const std::string port = said(relay, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"));
  ASSERT_FALSE(port.empty()) << relay.standard_error();
  const std::string url = "ws://127.0.0.1:" + port;
  std::string host_script = "idle\nkey n\n";
  std::string join_script;
  for (int round = 0; round < 20; ++round) {
    host_script += "idle\nkey Space\nwait 5\nkey W\nwait 3\nkey D\n";
    join_script += "idle\nwait 8\nkey 2\nwait 4\nkey 4\n";
  }
  host_script += "idle\nkey N\n";
  std::ofstream(host_folder.path() + "/keys.txt") << host_script;
  std::ofstream(join_folder.path() + "/keys.txt") << join_script;
  Process host({ZEPRA_BINARY, "--headless", "keys.txt", "--host", "--relay", url, "--trace",
                "trace.jsonl", "--online-timeout", "30"},
               {}, host_folder.path());
  const std::string code = said(host, std::regex("match code: ([A-Z0-9-]{9})"));
  ASSERT_FALSE(code.empty()) << host.standard_error();

  GameUnderTest watcher(screen,
                        {"--mute", "--scale", "2", "--watch", code, "--relay", url, "--trace",
                         "live.jsonl", "--online-timeout", "30"},
                        {}, watch_folder.path());
  ASSERT_FALSE(watcher.wait_for_window().empty()) << watcher.process().standard_error();
  EXPECT_TRUE(poll_until(10s, [&] {
    return watcher.title().find("watching the match " + code + ": waiting for it to begin") !=
           std::string::npos;
  })) << watcher.title();
  Process join({ZEPRA_BINARY, "--headless", "keys.txt", "--join", code, "--relay", url, "--trace",
                "trace.jsonl", "--online-timeout", "30"},
               {}, join_folder.path());
  EXPECT_EQ(join.wait_for_exit(30s), 0) << join.standard_error();
  EXPECT_EQ(host.wait_for_exit(30s), 0) << host.standard_error();
  // The players are done in a moment; the window plays the match in real
  // time from what it was sent, and says what it watches.
  EXPECT_TRUE(poll_until(10s, [&] {
    return watcher.title().find("watching the match " + code + " at the relay 127.0.0.1:" + port) !=
           std::string::npos;
  })) << watcher.title();
  // Its keys are nobody's: the players' trace goes on as if unheard.
  watcher.type_keys({"space", "W", "8", "N", "B"});
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(watcher.ask_to_close());
  watcher.process().wait_for_exit(20s);
  const std::string seen = read_file(watch_folder.path() + "/live.jsonl");
  const std::string played = read_file(host_folder.path() + "/trace.jsonl");
  EXPECT_NE(played.find("IS THE WINNER"), std::string::npos);
  // What the window saw is the players' match as far as it went, all but
  // its last line (where the window was closed).
  const std::string whole_lines = seen.substr(0, seen.rfind('\n', seen.size() - 2) + 1);
  EXPECT_GT(std::count(whole_lines.begin(), whole_lines.end(), '\n'), 20);
  EXPECT_TRUE(played.starts_with(whole_lines)) << "the window's trace left the players' match";
}

// The polls a trace holds (a line may stand for a run of them).
long polls_in(const std::string& trace) {
  long polls = 0;
  const std::regex poll("\"op\":\"poll_key\"[^\n]*?(\"repeat\":([0-9]+))?\\}");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), poll);
       it != std::sregex_iterator(); ++it) {
    polls += (*it)[2].matched ? std::stol((*it)[2]) : 1;
  }
  return polls;
}

// A window come late to a match under way passes what was played so far in
// silence and watches live from just short of where the players stand.
TEST(OnlineWindows, ASpectatorWindowComeLateCatchesUpAtOnce) {
  SKIP_WITHOUT_X_TOOLS();
  VirtualScreen screen;
  TemporaryFolder relay_folder, host_folder, join_folder, watch_folder;
  Process relay({ZEPRA_RELAY_BINARY, "--listen", "127.0.0.1:0"}, {}, relay_folder.path());
  const std::string port = said(relay, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"));
  ASSERT_FALSE(port.empty()) << relay.standard_error();
  const std::string url = "ws://127.0.0.1:" + port;
  std::string host_script = "idle\nkey n\n";
  std::string join_script;
  for (int round = 0; round < 20; ++round) {
    host_script += "idle\nkey Space\nwait 5\nkey W\nwait 3\nkey D\n";
    join_script += "idle\nwait 8\nkey 2\nwait 4\nkey 4\n";
  }
  host_script += "idle\nkey N\n";
  std::ofstream(host_folder.path() + "/keys.txt") << host_script;
  std::ofstream(join_folder.path() + "/keys.txt") << join_script;
  Process host(
      {ZEPRA_BINARY, "--headless", "keys.txt", "--host", "--relay", url, "--online-timeout", "30"},
      {}, host_folder.path());
  const std::string code = said(host, std::regex("match code: ([A-Z0-9-]{9})"));
  ASSERT_FALSE(code.empty()) << host.standard_error();
  // The joiner stands still at poll 300 until the file "go" is there.
  Process join({RELAY_TEST_PLAYER, url, code, "keys.txt", "300", "hold", "go"}, {},
               join_folder.path());
  ASSERT_EQ(said(join, std::regex("(holding)")), "holding") << join.standard_error();

  GameUnderTest watcher(screen,
                        {"--mute", "--scale", "2", "--watch", code, "--relay", url, "--trace",
                         "live.jsonl", "--online-timeout", "30"},
                        {}, watch_folder.path());
  ASSERT_FALSE(watcher.wait_for_window().empty()) << watcher.process().standard_error();
  EXPECT_TRUE(poll_until(10s, [&] {
    return watcher.title().find("watching the match " + code) != std::string::npos;
  })) << watcher.title();
  // A second of watching: in real time that is some 20 polls of play; the
  // window is near poll 300 already.
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(watcher.ask_to_close());
  watcher.process().wait_for_exit(20s);
  std::ofstream(join_folder.path() + "/go") << "";
  EXPECT_EQ(join.wait_for_exit(30s), 0) << join.standard_error();
  EXPECT_EQ(host.wait_for_exit(30s), 0) << host.standard_error();
  const long polls = polls_in(read_file(watch_folder.path() + "/live.jsonl"));
  EXPECT_GE(polls, 250) << "the window did not catch up";
  EXPECT_LE(polls, 320) << "the window went past where the players stood";
}

}  // namespace
