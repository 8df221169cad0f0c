// The relay's server over real WebSockets on 127.0.0.1: in process (on its
// own thread, port chosen by the system), and as the zepra-relay program,
// stopped by a signal and started again.
#include "relay/server.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "relay_client.hpp"
#include "relay_on_thread.hpp"

namespace {

namespace fs = std::filesystem;
using relay_test::RelayClient;
using relay_test::RelayOnThread;
using namespace std::chrono_literals;

// Takes the first message the relay sends this client, so it must come before any other read. The
// host's "paired" stays to be read later by tests that have someone join.
std::string code_of(RelayClient& host) {
  host.say("host");
  const std::string said = host.read().value_or("");
  EXPECT_TRUE(said.starts_with("code ")) << said;
  return said.substr(5);
}

TEST(RelayServer, CarriesAWholeMatchToThePlayersAndASpectator) {
  // Declared before the clients, so it is destroyed after them: they have hung up by the time the
  // relay is stopped.
  RelayOnThread server;
  RelayClient host(server.port());
  const std::string code = code_of(host);
  RelayClient joiner(server.port());
  joiner.say("join " + code);
  EXPECT_EQ(joiner.read(), "paired");
  EXPECT_EQ(host.read(), "paired");

  // The length is given because the flag byte is zero, and a string made from the bare literal
  // would end before it. 6 is the flag and the five letters.
  joiner.send(std::string("\0hello", 6));
  EXPECT_EQ(host.read(), std::string("\x02hello", 6));
  host.send(std::string("\0welcome", 8));
  EXPECT_EQ(joiner.read(), std::string("\0welcome", 8));

  // Comes after two messages have gone by, so it must get them from the kept stream, in the order
  // they were sent, before anything live.
  RelayClient spectator(server.port());
  spectator.say("watch " + code);
  EXPECT_EQ(spectator.read(), "watching");
  EXPECT_EQ(spectator.read(), std::string("\x02hello", 6));
  EXPECT_EQ(spectator.read(), std::string("\0welcome", 8));
  host.send(std::string("\x01update", 7));
  EXPECT_EQ(joiner.read(), std::string("\x01update", 7));
  EXPECT_EQ(spectator.read(), std::string("\x01update", 7));
}

TEST(RelayServer, APlayerGoneEndsTheMatchForTheOthersWithAReason) {
  RelayOnThread server;
  // Held in an optional so that the test can destroy it in the middle of the match.
  std::optional<RelayClient> host(std::in_place, server.port());
  const std::string code = code_of(*host);
  RelayClient joiner(server.port());
  joiner.say("join " + code);
  RelayClient spectator(server.port());
  spectator.say("watch " + code);
  // Waits until the relay has taken the spectator in. Without this the host could be gone first,
  // and the watch would be refused as an unknown code.
  EXPECT_EQ(spectator.read(), "watching");
  // Drops the TCP connection with no WebSocket close before it, as a crashed program would, and
  // the relay must still count it as leaving.
  host.reset();
  EXPECT_EQ(joiner.read_until_closed(), "the host left the match");
  EXPECT_EQ(joiner.closed_code, relay::kEndedCloseCode);
  EXPECT_EQ(spectator.read_until_closed(), "the host left the match");
}

TEST(RelayServer, RefusesWithTheReasonInTheClose) {
  RelayOnThread server;
  RelayClient stranger(server.port());
  // A well-formed code, so it passes the reading and fails in the lookup. No match is open yet, so
  // it cannot be taken by chance.
  stranger.say("join ZZZZ-ZZZZ");
  EXPECT_EQ(stranger.read_until_closed(),
            "no match has the code ZZZZ-ZZZZ (unknown, expired or over)");
  EXPECT_EQ(stranger.closed_code, relay::kRefusedCloseCode);

  RelayClient host(server.port());
  const std::string code = code_of(host);
  RelayClient spectator(server.port());
  spectator.say("watch " + code);
  EXPECT_EQ(spectator.read(), "watching");
  spectator.send(std::string("\0key", 4));
  EXPECT_EQ(spectator.read_until_closed(), "a spectator sends nothing (no keys, no requests)");
}

TEST(RelayServer, AMessageOverTheLimitClosesItsSenderAndEndsItsMatch) {
  relay::ServerSettings settings;
  settings.limits.max_message_bytes = 100;
  RelayOnThread server(settings);
  RelayClient host(server.port());
  const std::string code = code_of(host);
  RelayClient joiner(server.port());
  joiner.say("join " + code);
  EXPECT_EQ(joiner.read(), "paired");
  // 101 bytes, one over the limit set above.
  joiner.send(std::string(101, '\0'));
  joiner.read_until_closed();
  EXPECT_EQ(joiner.closed_code, 1009);  // the WebSocket's "message too big"
  EXPECT_EQ(host.read(), "paired");
  // The WebSocket layer closed the joiner before the relay's rules saw the message, so to the host
  // it looks like a player leaving and not like one cut off by the relay.
  EXPECT_EQ(host.read_until_closed(), "the joiner left the match");
}

TEST(RelayServer, ASpectatorThatReadsTooSlowlyIsCutOffAndTheMatchGoesOn) {
  relay::ServerSettings settings;
  // The host sends 4000 messages as fast as it can. A lower rate would get the host cut off in
  // place of the slow spectator.
  settings.limits.max_messages_per_second = 100'000;
  RelayOnThread server(settings);
  RelayClient host(server.port());
  const std::string code = code_of(host);
  RelayClient joiner(server.port());
  joiner.say("join " + code);
  EXPECT_EQ(joiner.read(), "paired");
  EXPECT_EQ(host.read(), "paired");
  RelayClient spectator(server.port());
  spectator.say("watch " + code);
  // The spectator reads nothing while 16 MB go by: far more than the
  // sockets hold and the relay queues for one client.
  constexpr int kMessages = 4000;
  // The joiner has to read while the host is sending, or it would fall behind as the spectator
  // does and be cut off too.
  std::thread reader([&] {
    for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(joiner.read().has_value());
  });
  // Flag 0 makes these reliable, so the relay may not drop them to keep a slow client's queue
  // short. With the flag each is 4001 bytes, about 16 MB in all.
  const std::string message = std::string(1, '\0') + std::string(4000, 'k');
  for (int i = 0; i < kMessages; ++i) host.send(message);
  reader.join();
  // Reading begins only now: first come the messages that were still on their way, which are
  // dropped, then the close.
  EXPECT_EQ(spectator.read_until_closed(), "read too slowly: the relay cut it off");
  // The players never noticed.
  host.send(std::string("\0still here", 11));
  // The reader took exactly kMessages, so this is the next message the joiner has.
  EXPECT_EQ(joiner.read(), std::string("\0still here", 11));
}

TEST(RelayServer, ClosesAClientThatAnswersNoPingAndKeepsOneThatDoes) {
  relay::ServerSettings settings;
  // Shortened so that the five seconds slept below are well over twice this time.
  settings.silent_connection = 2s;
  RelayOnThread server(settings);
  // Both wait in silence as hosts: one reads (and so answers the relay's
  // pings), the other reads nothing until long after the silent time.
  RelayClient answering(server.port());
  const std::string code = code_of(answering);
  RelayClient silent(server.port());
  // The code is not read, as even one read could answer a ping. It may therefore still be waiting
  // when the client reads at the end.
  silent.say("host");
  std::optional<std::string> paired;
  // Beast answers a ping from inside a read, so this thread, blocked in read until someone joins,
  // is what keeps the connection alive.
  std::thread reader([&] { paired = answering.read(); });
  std::this_thread::sleep_for(5s);
  RelayClient joiner(server.port());
  joiner.say("join " + code);
  EXPECT_EQ(joiner.read(), "paired") << joiner.closed_reason;
  // Joined before paired is looked at, since the thread writes it.
  reader.join();
  EXPECT_EQ(paired, "paired") << answering.closed_reason;
  // The silent one was cut off: whatever it was sent, then the end.
  std::optional<std::string> said;
  int messages = 0;
  while ((said = silent.read()) && messages < 10) ++messages;
  EXPECT_FALSE(said.has_value());
  EXPECT_LE(messages, 1);  // its code at most
}

TEST(RelayServer, AClientCutOffThatNeverReadsIsDroppedAfterTheHandshakeTime) {
  relay::ServerSettings settings;
  settings.limits.max_messages_per_second = 100'000;
  // Bounds how long the relay keeps trying to finish with a client it has cut off. It is set well
  // below the four seconds slept further down.
  settings.handshake = 1s;
  RelayOnThread server(settings);
  RelayClient host(server.port());
  const std::string code = code_of(host);
  RelayClient joiner(server.port());
  joiner.say("join " + code);
  EXPECT_EQ(joiner.read(), "paired");
  EXPECT_EQ(host.read(), "paired");
  RelayClient spectator(server.port());
  spectator.say("watch " + code);
  constexpr int kMessages = 4000;
  std::thread reader([&] {
    for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(joiner.read().has_value());
  });
  const std::string message = std::string(1, '\0') + std::string(4000, 'k');
  for (int i = 0; i < kMessages; ++i) host.send(message);
  reader.join();
  // Cut off, and still reading nothing long after: the relay has given up
  // writing to it, so it never gets as far as the close and its reason.
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(spectator.read_until_closed(), "");
  // 0 is the value before any close frame has arrived: the connection simply ended, unlike in the
  // slow spectator's test above, where reading began in time for the reason.
  EXPECT_EQ(spectator.closed_code, 0);
}

// ---- The program ----

struct Program {
  pid_t pid = -1;
  fs::path err;
  unsigned short port = 0;
};

// Starts the program in a child process and returns at once, before it is known to run. Its
// standard error goes to the file err, through which listening_port and the tests learn what it
// said.
Program start_relay(const std::vector<std::string>& options, const fs::path& err) {
  Program program;
  program.err = err;
  program.pid = fork();
  if (program.pid == 0) {
    // Opening with "w" empties the file, so one used for several runs holds the output of the
    // latest.
    std::FILE* redirected = std::freopen(err.c_str(), "w", stderr);
    (void)redirected;
    std::vector<std::string> args{ZEPRA_RELAY_BINARY};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // These point into the strings of args, which therefore must not change any more, and the list
    // has to end with a null for execv.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit ends the child without running the test program's own
    // cleanup a second time, and 127 is none of the statuses the tests expect.
    _exit(127);
  }
  return program;
}

// A file that is not there yet reads as empty, so it can be polled before the child has created
// it.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The port from "zepra-relay: listening on 127.0.0.1:PORT", waited for.
unsigned short listening_port(const Program& program) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    const std::string said = read_file(program.err);
    const std::size_t at = said.find("listening on 127.0.0.1:");
    // Waits for the end of the line as well, or a port caught half written, 43 of 43121, would be
    // taken for the whole.
    if (at != std::string::npos && said.find('\n', at) != std::string::npos) {
      // 23 is the length of the text searched for, and stoi stops at the first character that is
      // no digit.
      return static_cast<unsigned short>(std::stoi(said.substr(at + 23)));
    }
    std::this_thread::sleep_for(10ms);
  }
  ADD_FAILURE() << "the relay did not say where it listens: " << read_file(program.err);
  return 0;
}

// The exit status, or -1 when it had to be killed.
int wait_for(const Program& program, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG, waitpid returns 0 as long as the child is running.
  while (waitpid(program.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(program.pid, SIGKILL);
      // Collects the killed child, so that it does not stay behind as a zombie.
      waitpid(program.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  // A program ended by a signal has no exit status and gives -1 too, so expecting 0 also checks
  // that it handled the signal and finished by itself.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RelayProgram : public ::testing::Test {
 protected:
  // Named after the process and the test, so that tests run side by side do not share files.
  fs::path folder_ = fs::path(::testing::TempDir()) /
                     ("relay-program-" + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(folder_); }
  void TearDown() override { fs::remove_all(folder_); }
};

TEST_F(RelayProgram, StopsOnSignalTellingEveryoneAndServesNewMatchesWhenStartedAgain) {
  Program first = start_relay({"--listen", "127.0.0.1:0"}, folder_ / "first.err");
  // The program was given port 0, so the port is known only from what it prints.
  const unsigned short port = listening_port(first);
  ASSERT_NE(port, 0);
  {
    RelayClient host(port);
    const std::string code = code_of(host);
    RelayClient joiner(port);
    joiner.say("join " + code);
    EXPECT_EQ(joiner.read(), "paired");
    kill(first.pid, SIGTERM);
    EXPECT_EQ(joiner.read_until_closed(), "the relay is shutting down");
    // The host had not read its "paired" yet, so that comes before the close.
    EXPECT_EQ(host.read(), "paired");
    EXPECT_EQ(host.read_until_closed(), "the relay is shutting down");
  }
  EXPECT_EQ(wait_for(first, 10s), 0);

  // Started again on the same port: a new match works.
  Program second =
      start_relay({"--listen", "127.0.0.1:" + std::to_string(port)}, folder_ / "second.err");
  // The port must be free to take again straight after the first program has ended, even though
  // connections on it were closed moments ago.
  ASSERT_EQ(listening_port(second), port);
  {
    RelayClient host(port);
    const std::string code = code_of(host);
    RelayClient joiner(port);
    joiner.say("join " + code);
    EXPECT_EQ(joiner.read(), "paired");
  }
  // Ctrl-C's signal this time: it must lead to the same orderly exit as SIGTERM.
  kill(second.pid, SIGINT);
  EXPECT_EQ(wait_for(second, 10s), 0);
}

TEST_F(RelayProgram, RefusesBadOptionsAndAPlaceItCannotListenOn) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--listen", "127.0.0.1:99999"}, "--listen needs a port from 0 to 65535, not '99999'"},
      {{"--listen", "nowhere:7532"}, "--listen needs an IP address"},
      {{"--listen", "::1:7532"}, "--listen write an IPv6 address as [ADDRESS]:PORT"},
      {{"--max-spectators", "many"}, "--max-spectators"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(message);
    const Program program = start_relay(options, folder_ / "bad.err");
    // Status 2 stands for options that cannot be used, as against 1 below, where the options are
    // fine but the port is taken.
    EXPECT_EQ(wait_for(program, 10s), 2);
    EXPECT_NE(read_file(program.err).find(message), std::string::npos) << read_file(program.err);
  }
  Program first = start_relay({"--listen", "127.0.0.1:0"}, folder_ / "first.err");
  const unsigned short port = listening_port(first);
  const Program second =
      start_relay({"--listen", "127.0.0.1:" + std::to_string(port)}, folder_ / "second.err");
  // The first program still holds the port, which listening_port has confirmed before the second
  // is started.
  EXPECT_EQ(wait_for(second, 10s), 1);
  EXPECT_NE(read_file(second.err).find("cannot listen on 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << read_file(second.err);
  kill(first.pid, SIGTERM);
  EXPECT_EQ(wait_for(first, 10s), 0);
}

}  // namespace
