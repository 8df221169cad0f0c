// The child process behind a bot: spawn, pipes, bounded lines, clean end.
#include "bots/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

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

// The attributes and descriptor plan of a spawn, released however it goes.
struct SpawnPlan {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnPlan() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnPlan() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;
};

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

  SpawnPlan plan;
  // Standard input and output become the pipes; standard error stays ours;
  // every other descriptor is closed, whether or not it was close-on-exec.
  int failed = posix_spawn_file_actions_adddup2(&plan.actions, to_child[0], 0);
  if (failed == 0) failed = posix_spawn_file_actions_adddup2(&plan.actions, from_child[1], 1);
  if (failed == 0) failed = posix_spawn_file_actions_addclosefrom_np(&plan.actions, 3);
  // A group of its own (so ending it ends its children), no signal blocked
  // (the window blocks its stop signals in every thread), and the signals we
  // might ignore back at their defaults.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
    sigaddset(&defaults, signal_number);
  }
  if (failed == 0) {
    failed = posix_spawnattr_setflags(
        &plan.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (failed == 0) failed = posix_spawnattr_setpgroup(&plan.attributes, 0);
  if (failed == 0) failed = posix_spawnattr_setsigmask(&plan.attributes, &none);
  if (failed == 0) failed = posix_spawnattr_setsigdefault(&plan.attributes, &defaults);
  if (failed == 0) {
    std::vector<char*> arguments{const_cast<char*>("sh"), const_cast<char*>("-c"),
                                 const_cast<char*>(command.c_str()), nullptr};
    failed =
        posix_spawn(&pid_, "/bin/sh", &plan.actions, &plan.attributes, arguments.data(), environ);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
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
  // Whatever it left running in its group goes with it.
  ::kill(-pid_, SIGKILL);
  reap(true);
  if (output_fd_ >= 0) ::close(output_fd_);
  output_fd_ = -1;
}

}  // namespace bots
