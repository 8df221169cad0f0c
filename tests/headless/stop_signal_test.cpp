// A headless run stopped by SIGTERM, SIGINT or SIGHUP ends cleanly: the
// status the shell gives a signal (128 + its number), one line saying so,
// a trace of whole lines put in place and the final dump written, with no
// temporary file left behind.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_zepra.hpp"

namespace {

using namespace std::chrono_literals;

struct StopCase {
  const char* name;
  int signal_number;
  int status;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

// Starts zepra in `folder` with standard error into `err_path`, on the
// script long.txt with a trace and a final dump, and `more` arguments.
pid_t start_zepra(const TempFolder& folder, const std::string& err_path,
                  const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments{ZEPRA_BINARY, "--headless",   "long.txt", "--trace",
                                     "t.jsonl",    "--final-dump", "end.json"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(ZEPRA_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for `pid` to end, for 20 s at most (then kills it); its wait status,
// or nothing when it had to be killed.
std::optional<int> wait_for_end(pid_t pid) {
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  int raw = 0;
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(5ms);
  }
  return raw;
}

// A UDP port nothing listens on now.
std::string free_udp_port() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return std::to_string(ntohs(address.sin_port));
}

bool has_temporary(const TempFolder& folder) {
  for (const std::string& name : folder.names()) {
    if (name.ends_with(".tmp")) return true;
  }
  return false;
}

class HeadlessStop : public testing::TestWithParam<StopCase> {};

TEST_P(HeadlessStop, EndsCleanlyWithTheTraceAndTheFinalDump) {
  const StopCase& c = GetParam();
  const TempFolder folder;
  const TempFolder capture;
  // A wait far longer than the test: only the signal ends this run.
  write_file(folder.file("long.txt"), "idle\nkey N\nidle\nwait 100000000\n");
  const pid_t pid = start_zepra(folder, capture.file("err"));
  ASSERT_GT(pid, 0);
  // The trace's temporary file shows that the run is under way, with the
  // signals taken by the program.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!has_temporary(folder) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(has_temporary(folder));
  std::this_thread::sleep_for(50ms);
  kill(pid, c.signal_number);
  int raw = 0;
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up + 10s) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      FAIL() << "the run did not end on the signal";
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), c.status);
  EXPECT_EQ(read_file(capture.file("err")), std::string("zepra: stopped by ") + c.name + "\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"end.json", "long.txt", "t.jsonl"}));
  // Every trace line whole, the last one the run of polls the signal cut.
  const std::string trace = read_file(folder.file("t.jsonl"));
  ASSERT_TRUE(trace.ends_with('\n'));
  std::istringstream lines(trace);
  std::string line;
  nlohmann::json last;
  while (std::getline(lines, line)) last = nlohmann::json::parse(line);
  EXPECT_EQ(last["op"], "poll_key");
  EXPECT_GT(last["repeat"].get<long long>(), 1);
  EXPECT_EQ(nlohmann::json::parse(read_file(folder.file("end.json")))["screen"], "graphics");
}

// A run that waits, for a bot that never answers, for a joiner who never
// comes or for a host who is not there, still ends at once on a stop
// signal (the run's own limits are ten minutes here), with its trace whole,
// its recording ended and its final dump written.
TEST(HeadlessStopWhileWaiting, EndsOnTheSignalWhereverItWaits) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> arguments;
  };
  const std::string port = free_udp_port();
  const Case cases[] = {
      {"a bot that never answers",
       "key N\nidle\nkey Space\nidle\n",
       {"--bot", "1", "exec sleep 600", "--bot-timeout", "600000"}},
      {"a host nobody joins",
       "key N\nidle\n",
       {"--host", "127.0.0.1:" + port, "--online-timeout", "600"}},
      {"a joiner with no host",
       "key N\nidle\n",
       {"--join", "127.0.0.1:" + port, "--online-timeout", "600"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    const TempFolder capture;
    write_file(folder.file("long.txt"), c.script);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--record", "rec.txt"});
    const pid_t pid = start_zepra(folder, capture.file("err"), arguments);
    ASSERT_GT(pid, 0);
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!has_temporary(folder) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(has_temporary(folder));
    // Well into the wait.
    std::this_thread::sleep_for(300ms);
    kill(pid, SIGTERM);
    const std::optional<int> raw = wait_for_end(pid);
    ASSERT_TRUE(raw.has_value()) << "the run did not end on the signal\n"
                                 << read_file(capture.file("err"));
    ASSERT_TRUE(WIFEXITED(*raw)) << "ended by signal " << WTERMSIG(*raw);
    const std::string err = read_file(capture.file("err"));
    EXPECT_EQ(WEXITSTATUS(*raw), 143) << err;
    EXPECT_TRUE(err.ends_with("zepra: stopped by SIGTERM\n")) << err;
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"end.json", "long.txt", "rec.txt", "t.jsonl"}));
    const std::string trace = read_file(folder.file("t.jsonl"));
    EXPECT_TRUE(trace.ends_with('\n')) << trace;
    EXPECT_TRUE(read_file(folder.file("rec.txt")).ends_with("\nend\n"))
        << read_file(folder.file("rec.txt"));
    EXPECT_NE(read_file(folder.file("end.json")).find("\"screen\""), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessStop,
                         testing::Values(StopCase{"SIGTERM", SIGTERM, 143},
                                         StopCase{"SIGINT", SIGINT, 130},
                                         StopCase{"SIGHUP", SIGHUP, 129}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
