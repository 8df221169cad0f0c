// The child process behind a bot: spawn, pipes, bounded lines, clean end.
#include "bots/child_process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "services/exit_status.hpp"

extern char** environ;

namespace bots {

namespace {

// Reading stops here until lines are taken out: a child that floods its
// output fills this, not our memory.
constexpr std::size_t kIncomingLimit = 4 * ChildProcess::kLongestLine;

std::string system_error(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Moves `fd` above the standard descriptors (they may be closed in our own
// process, and a pipe must never land on them), keeping it close-on-exec.
int above_standard(int fd) {
  if (fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

void make_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void close_both(std::array<int, 2>& fds) {
  for (int& fd : fds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

std::array<int, 2> make_pipe() {
  std::array<int, 2> fds{-1, -1};
  if (pipe2(fds.data(), O_CLOEXEC) != 0)
    throw ChildError(system_error("cannot make a pipe", errno));
  fds[0] = above_standard(fds[0]);
  fds[1] = above_standard(fds[1]);
  if (fds[0] < 0 || fds[1] < 0) {
    const int error = errno;
    close_both(fds);
    throw ChildError(system_error("cannot make a pipe", error));
  }
  return fds;
}

// A write that a closed pipe answers with EPIPE instead of killing us with
// SIGPIPE: the signal is held back for this thread while it writes, and
// taken off again if the write raised it.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  const ssize_t written = ::write(fd, data, size);
  const int error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = error;
  return written;
}

int milliseconds_until(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    const char* name = sigabbrev_np(signal_number);
    return "was killed by signal " + std::to_string(signal_number) +
           (name != nullptr ? " (SIG" + std::string(name) + ")" : std::string());
  }
  return "ended";
}

// What the forked child does before it becomes /bin/sh: only calls that are
// safe between fork and exec in a program with threads. `report_fd` (close
// on exec) takes the errno of a step that fails; the child then exits.
[[noreturn]] void report_and_exit(int report_fd) {
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(report_fd, &error, sizeof error);
  ::_exit(services::kExitCannotStartProgram);
}

[[noreturn]] void become_shell(int input_fd, int output_fd, int report_fd, char* const* arguments) {
  auto give_up = [report_fd] { report_and_exit(report_fd); };
  // A group of its own, so that ending it ends its children. And the reaper
  // of every orphan below it, so that a descendant that leaves the group
  // (setsid) still hangs in its tree, where end() finds it; the flag stays
  // across exec.
  if (::setpgid(0, 0) != 0) give_up();
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) give_up();
  // Standard input and output become the pipes; standard error stays ours;
  // every other descriptor is closed, whether or not it was close-on-exec
  // (the report pipe closes itself at exec).
  if (::dup2(input_fd, 0) < 0 || ::dup2(output_fd, 1) < 0) give_up();
  if (report_fd > 3 && ::close_range(3, static_cast<unsigned>(report_fd) - 1, 0) != 0) give_up();
  if (::close_range(static_cast<unsigned>(report_fd) + 1, ~0U, 0) != 0) give_up();
  // The signals we might ignore back at their defaults, and none blocked
  // (the window blocks its stop signals in every thread).
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
    ::sigaction(signal_number, &by_default, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve("/bin/sh", arguments, environ);
  report_and_exit(report_fd);
}

// Every process on the system with its parent, from /proc.
std::vector<std::pair<pid_t, pid_t>> processes_and_parents() {
  std::vector<std::pair<pid_t, pid_t>> found;
  DIR* folder = ::opendir("/proc");
  if (folder == nullptr) return found;
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    // Read with plain calls: a process that ends meanwhile is an error of
    // the read, never an exception (end() runs in a destructor).
    const int fd =
        ::open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::array<char, 512> buffer{};
    const ssize_t got = ::read(fd, buffer.data(), buffer.size() - 1);
    ::close(fd);
    if (got <= 0) continue;
    const std::string text(buffer.data(), static_cast<std::size_t>(got));
    // "PID (COMMAND) STATE PPID ...": the command may hold anything, so
    // read after its last parenthesis.
    const std::size_t paren = text.rfind(')');
    if (paren == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + paren + 1, " %c %ld", &state, &parent) != 2) continue;
    found.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(parent));
  }
  ::closedir(folder);
  return found;
}

// Stops and then kills every descendant of `leader`, however far it went
// from the leader's group: the leader is their reaper, so each one is in its
// tree. Stopped first, round after round until no new one shows up, so none
// can start another behind our back; then all are killed at once. Returns
// them all.
std::set<pid_t> kill_descendants(pid_t leader) {
  std::set<pid_t> stopped;
  for (int round = 0; round < 100; ++round) {
    std::set<pid_t> tree{leader};
    bool grew = true;
    const auto processes = processes_and_parents();
    while (grew) {
      grew = false;
      for (const auto& [pid, parent] : processes) {
        if (tree.count(parent) != 0 && tree.insert(pid).second) grew = true;
      }
    }
    tree.erase(leader);
    bool new_one = false;
    for (const pid_t pid : tree) {
      if (stopped.insert(pid).second) {
        ::kill(pid, SIGSTOP);
        new_one = true;
      }
    }
    if (!new_one) break;
  }
  for (const pid_t pid : stopped) ::kill(pid, SIGKILL);
  return stopped;
}

// Reaps `pid` if it is (or soon becomes) our own child, waiting a moment
// at most for the kill it was sent to land.
void reap_killed(pid_t pid) {
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR) || Clock::now() >= give_up) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// What a bot left below us: as the reaper of every orphan below us we hold
// the descendants of a bot that ended before them. Those still in its group
// (`leader`'s), or in another session than ours (a bot's leftovers are the
// only children we have there), are killed and reaped; so are the ones that
// came to us dead as its tree was ended.
void end_orphans(pid_t leader, const std::set<pid_t>& killed) {
  const pid_t self = ::getpid();
  const pid_t own_session = ::getsid(0);
  for (const auto& [pid, parent] : processes_and_parents()) {
    if (parent != self || pid == leader) continue;
    if (killed.count(pid) == 0 && ::getpgid(pid) != leader && ::getsid(pid) == own_session) {
      continue;
    }
    ::kill(pid, SIGKILL);
    reap_killed(pid);
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& command) {
  std::array<int, 2> to_child = make_pipe();
  std::array<int, 2> from_child{-1, -1};
  try {
    from_child = make_pipe();
  } catch (...) {
    close_both(to_child);
    throw;
  }

  // The child's word if it cannot become the shell; above the standard
  // descriptors like the others, which the child's dup2 calls replace.
  std::array<int, 2> report{-1, -1};
  try {
    report = make_pipe();
  } catch (...) {
    close_both(to_child);
    close_both(from_child);
    throw;
  }
  // An orphan anywhere below us comes to us rather than to init: a bot that
  // has ended may not leave anything running (see end()).
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  std::vector<char*> arguments{const_cast<char*>("sh"), const_cast<char*>("-c"),
                               const_cast<char*>(command.c_str()), nullptr};
  pid_ = ::fork();
  if (pid_ == 0) become_shell(to_child[0], from_child[1], report[1], arguments.data());
  int failed = pid_ < 0 ? errno : 0;
  ::close(report[1]);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (failed == 0) {
    int error = 0;
    ssize_t got = 0;
    do {
      got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) {
      failed = error;
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  ::close(report[0]);
  if (failed != 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    pid_ = -1;
    reaped_ = true;
    throw ChildError(system_error("cannot start /bin/sh", failed));
  }
  input_fd_ = to_child[1];
  output_fd_ = from_child[0];
  make_non_blocking(input_fd_);
  make_non_blocking(output_fd_);
}

ChildProcess::~ChildProcess() {
  end();
}

void ChildProcess::send(std::string_view text) {
  if (input_fd_ < 0) return;
  outgoing_.append(text);
  write_some();
}

void ChildProcess::write_some() {
  while (input_fd_ >= 0 && !outgoing_.empty()) {
    const ssize_t written = write_without_sigpipe(input_fd_, outgoing_.data(), outgoing_.size());
    if (written > 0) {
      outgoing_.erase(0, static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      // EPIPE: the child no longer reads. Nothing queued can reach it.
      close_input();
      outgoing_.clear();
    }
  }
}

void ChildProcess::read_some() {
  std::array<char, 4096> buffer{};
  while (!output_closed_ && incoming_.size() < kIncomingLimit) {
    const ssize_t got = ::read(output_fd_, buffer.data(), buffer.size());
    if (got > 0) {
      incoming_.append(buffer.data(), static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      output_closed_ = true;
    }
  }
}

void ChildProcess::pump() {
  write_some();
  read_some();
}

bool ChildProcess::flush_until(Clock::time_point deadline) {
  for (;;) {
    pump();
    if (input_fd_ < 0) return false;
    if (outgoing_.empty()) return true;
    const int wait_ms = milliseconds_until(deadline);
    if (wait_ms == 0) return false;
    std::array<pollfd, 2> watched{{{input_fd_, POLLOUT, 0}, {output_fd_, POLLIN, 0}}};
    // While our own buffer is full, the child's output waits its turn.
    const bool room_to_read = !output_closed_ && incoming_.size() < kIncomingLimit;
    ::poll(watched.data(), room_to_read ? 2 : 1, wait_ms);
  }
}

ChildProcess::Incoming ChildProcess::next_line(std::optional<Clock::time_point> deadline) {
  for (;;) {
    pump();
    const std::size_t end = incoming_.find('\n');
    if (end != std::string::npos) {
      if (end > kLongestLine) return {Incoming::Kind::TooLong, {}};
      Incoming line{Incoming::Kind::Line, incoming_.substr(0, end)};
      incoming_.erase(0, end + 1);
      return line;
    }
    if (incoming_.size() > kLongestLine) return {Incoming::Kind::TooLong, {}};
    if (output_closed_) return {Incoming::Kind::Closed, {}};
    if (!deadline) return {Incoming::Kind::Nothing, {}};
    const int wait_ms = milliseconds_until(*deadline);
    if (wait_ms == 0) return {Incoming::Kind::Nothing, {}};
    std::array<pollfd, 2> watched{{{output_fd_, POLLIN, 0}, {input_fd_, POLLOUT, 0}}};
    const bool writing = input_fd_ >= 0 && !outgoing_.empty();
    ::poll(watched.data(), writing ? 2 : 1, wait_ms);
  }
}

void ChildProcess::close_input() {
  if (input_fd_ >= 0) ::close(input_fd_);
  input_fd_ = -1;
}

bool ChildProcess::reap(bool wait) {
  if (reaped_) return true;
  int status = 0;
  pid_t got = 0;
  do {
    got = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return false;
  reaped_ = true;
  ending_ = got == pid_ ? describe_status(status) : "ended";
  return true;
}

void ChildProcess::end(std::chrono::milliseconds grace) {
  if (reaped_) return;
  close_input();
  // Wait for the exit without reaping it: while the leader is unreaped its
  // group id cannot be reused, so the kill below reaches only its own group.
  const Clock::time_point give_up = Clock::now() + grace;
  bool exited = false;
  for (;;) {
    siginfo_t info{};
    const int seen = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    exited = seen == 0 && info.si_pid == pid_;
    if (exited || seen != 0 || Clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ended_by_us_ = !exited;
  // Whatever it left running goes with it: in its group, or anywhere in its
  // tree, and what its descendants left below us once it had ended.
  const std::set<pid_t> killed = kill_descendants(pid_);
  ::kill(-pid_, SIGKILL);
  // Reaped last, so that the group id stays the leader's until now.
  end_orphans(pid_, killed);
  reap(true);
  for (const pid_t pid : killed) reap_killed(pid);
  if (output_fd_ >= 0) ::close(output_fd_);
  output_fd_ = -1;
}

}  // namespace bots
