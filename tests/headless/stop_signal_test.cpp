// A headless run stopped by SIGTERM, SIGINT or SIGHUP ends cleanly: the
// status the shell gives a signal (128 + its number), one line saying so,
// a trace of whole lines put in place and the final dump written, with no
// temporary file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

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

// Starts zepra in `folder` with standard error into `err_path`.
pid_t start_zepra(const TempFolder& folder, const std::string& err_path) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execl(ZEPRA_BINARY, ZEPRA_BINARY, "--headless", "long.txt", "--trace", "t.jsonl",
          "--final-dump", "end.json", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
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

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessStop,
                         testing::Values(StopCase{"SIGTERM", SIGTERM, 143},
                                         StopCase{"SIGINT", SIGINT, 130},
                                         StopCase{"SIGHUP", SIGHUP, 129}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
