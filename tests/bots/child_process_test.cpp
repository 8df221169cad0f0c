// The child process behind a bot: what it is given (the pipes and nothing
// else), how its lines are read and bounded, and how it is ended.
#include "bots/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bots::ChildProcess;
using Kind = ChildProcess::Incoming::Kind;

constexpr auto kPatience = std::chrono::seconds(10);

ChildProcess::Incoming line_within_patience(ChildProcess& child) {
  return child.next_line(bots::Clock::now() + kPatience);
}

// A descriptor our process holds open with no close-on-exec, as a library
// might leave one: the child must not get it all the same.
class LeakyDescriptor {
 public:
  LeakyDescriptor() : fd_(::open("/dev/null", O_RDONLY)) {}
  ~LeakyDescriptor() { ::close(fd_); }
  LeakyDescriptor(const LeakyDescriptor&) = delete;
  LeakyDescriptor& operator=(const LeakyDescriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(ChildProcessTest, GetsOnlyItsStandardDescriptorsAndOurFolder) {
  const LeakyDescriptor leaky;
  ASSERT_GT(leaky.fd(), 2);
  // ls lists the shell's descriptors, one a line (the `exit` keeps the shell
  // from handing its own process over to ls), then the shell says where it
  // runs.
  ChildProcess child("ls /proc/$$/fd; pwd; exit 0");
  std::vector<std::string> lines;
  for (;;) {
    const ChildProcess::Incoming incoming = line_within_patience(child);
    if (incoming.kind != Kind::Line) break;
    lines.push_back(incoming.line);
  }
  char folder[4096];
  ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"0", "1", "2", folder}));
}

// Started while our own standard input and output are closed (as a daemon
// might run us), the child still gets its three and nothing else: no pipe
// of ours may land on them.
TEST(ChildProcessTest, GetsItsStandardDescriptorsWhenOursAreClosed) {
  const int saved_input = ::dup(0);
  const int saved_output = ::dup(1);
  ASSERT_GE(saved_input, 0);
  ASSERT_GE(saved_output, 0);
  ::close(0);
  ::close(1);
  std::optional<ChildProcess> child;
  try {
    child.emplace("ls /proc/$$/fd; exit 0");
  } catch (...) {
  }
  ::dup2(saved_input, 0);
  ::dup2(saved_output, 1);
  ::close(saved_input);
  ::close(saved_output);
  ASSERT_TRUE(child.has_value());
  std::vector<std::string> lines;
  for (;;) {
    const ChildProcess::Incoming incoming = line_within_patience(*child);
    if (incoming.kind != Kind::Line) break;
    lines.push_back(incoming.line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(ChildProcessTest, AnswersWhatItIsSentLineByLine) {
  ChildProcess child("while read -r line; do echo \"got $line\"; done");
  child.send("one\ntwo\n");
  EXPECT_EQ(line_within_patience(child).line, "got one");
  EXPECT_EQ(line_within_patience(child).line, "got two");
  // Without a deadline nothing is waited for.
  EXPECT_EQ(child.next_line().kind, Kind::Nothing);
}

struct LineCase {
  const char* name;
  const char* command;
  Kind first;
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class LineCaseTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineCaseTest, ReadsTheFirstLineAsExpected) {
  ChildProcess child(GetParam().command);
  EXPECT_EQ(line_within_patience(child).kind, GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineCaseTest,
    testing::Values(LineCase{"longest_line_is_a_line", "head -c 4096 /dev/zero | tr '\\0' x; echo",
                             Kind::Line},
                    LineCase{"a_byte_more_is_too_long", "head -c 4097 /dev/zero | tr '\\0' x; echo",
                             Kind::TooLong},
                    LineCase{"an_endless_line_is_too_long", "yes x | tr -d '\\n'", Kind::TooLong},
                    LineCase{"an_exit_closes", "exit 3", Kind::Closed},
                    LineCase{"half_a_line_then_exit_closes", "printf half; exit 0", Kind::Closed}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ChildProcessTest, ASilentChildGivesNothingByTheDeadline) {
  ChildProcess child("cat >/dev/null");
  EXPECT_EQ(child.next_line(bots::Clock::now() + std::chrono::milliseconds(50)).kind,
            Kind::Nothing);
}

TEST(ChildProcessTest, AChildThatDoesNotReadCannotStallAWrite) {
  ChildProcess child("sleep 30");
  child.send(std::string(1 << 20, 'x'));
  EXPECT_GT(child.unsent(), 0u);
  EXPECT_FALSE(child.flush_until(bots::Clock::now() + std::chrono::milliseconds(50)));
}

TEST(ChildProcessTest, WritingToAChildThatHasGoneIsNoSignal) {
  ChildProcess child("exit 0");
  EXPECT_EQ(line_within_patience(child).kind, Kind::Closed);
  // A closed pipe must not kill us with SIGPIPE; the text is dropped.
  for (int i = 0; i < 100; ++i) child.send(std::string(4096, 'x'));
  EXPECT_FALSE(child.flush_until(bots::Clock::now() + std::chrono::milliseconds(50)));
}

struct EndCase {
  const char* name;
  const char* command;
  const char* ending;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class EndCaseTest : public testing::TestWithParam<EndCase> {};

// Whichever way it goes, the child is reaped: no zombie is left.
TEST_P(EndCaseTest, EndsReapedAndSaysHow) {
  ChildProcess child(GetParam().command);
  const pid_t pid = child.pid();
  child.end();
  EXPECT_EQ(child.how_it_ended(), GetParam().ending);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndCaseTest,
    testing::Values(EndCase{"leaves_when_its_input_closes", "cat >/dev/null",
                            "exited with status 0"},
                    EndCase{"its_own_status", "read -r line; exit 7", "exited with status 7"},
                    EndCase{"killed_after_the_grace", "trap '' TERM; exec sleep 30",
                            "was killed by signal 9 (SIGKILL)"}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

bool is_running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return false;  // it went as we read
  }
  // The state follows the command's closing parenthesis; a zombie has ended.
  const std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

// Whatever a bot starts ends with it, even a process that left its group
// and session (setsid), one whose own parent has gone, and one still running
// after the bot itself has exited. Each command prints the pid to watch.
TEST(ChildProcessTest, EndingItEndsWhatItStartedEvenOutOfItsSession) {
  struct Case {
    const char* name;
    const char* command;
    bool bot_exits_first;
  };
  // The pid comes from the process itself, once it has its own session.
  const Case cases[] = {
      {"setsid beside the bot", "setsid sh -c 'echo $$; exec sleep 30' & sleep 30", false},
      {"setsid with its parent gone", "(setsid sh -c 'echo $$; exec sleep 30' &); sleep 30", false},
      {"setsid after the bot exited", "setsid sh -c 'echo $$; exec sleep 30' & read -r go", true},
      {"in the group after the bot exited", "sh -c 'echo $$; exec sleep 30' & read -r go", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess child(c.command);
    const ChildProcess::Incoming started = line_within_patience(child);
    ASSERT_EQ(started.kind, Kind::Line);
    const pid_t left_behind = static_cast<pid_t>(std::stol(started.line));
    ASSERT_TRUE(is_running(left_behind));
    if (c.bot_exits_first) {
      child.send("go\n");
      for (int i = 0; i < 500 && is_running(child.pid()); ++i) ::usleep(10'000);
      ASSERT_FALSE(is_running(child.pid()));
    }
    child.end();
    for (int i = 0; i < 100 && is_running(left_behind); ++i) ::usleep(10'000);
    EXPECT_FALSE(is_running(left_behind));
    // Nor is it left to us as a zombie.
    EXPECT_EQ(::waitpid(left_behind, nullptr, WNOHANG), -1);
  }
}

TEST(ChildProcessTest, EndingItEndsWhatItStarted) {
  ChildProcess child("sleep 30 & echo $!; sleep 30");
  const ChildProcess::Incoming started = line_within_patience(child);
  ASSERT_EQ(started.kind, Kind::Line);
  const pid_t grandchild = static_cast<pid_t>(std::stol(started.line));
  ASSERT_TRUE(is_running(grandchild));
  child.end();
  // The kill reaches the whole group at once; give the system a moment to
  // show the grandchild as gone.
  for (int i = 0; i < 100 && is_running(grandchild); ++i) ::usleep(10'000);
  EXPECT_FALSE(is_running(grandchild));
}

}  // namespace
