// A bot's program, run as a child process that we trust with nothing: it
// gets a pipe for its standard input, a pipe for its standard output, our
// standard error for its own messages, the current folder and the
// environment, and no other descriptor. It runs in a process group of its
// own and is the reaper of every orphan below it (PR_SET_CHILD_SUBREAPER),
// so that ending it ends whatever it started too, even what left its group
// with setsid. The game is made the reaper of its own orphans as well, so
// that what a bot leaves behind after it exited comes back to us to end.
//
// Nothing here ever blocks without a deadline: writes queue and go out as the
// pipe takes them, reads take what has arrived, and a wait for a line or for
// the queue to drain stops at the deadline given. A line is at most
// kLongestLine bytes; anything longer is reported, never buffered without
// bound.
//
// Linux (fork, prctl, /proc, poll); knows nothing of the game.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bots {

using Clock = std::chrono::steady_clock;

// The child could not be started (no pipes, no /bin/sh, no processes left).
class ChildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ChildProcess {
 public:
  // Longest line the child may send, without its line end.
  static constexpr std::size_t kLongestLine = 4096;
  // How long the child has to exit by itself once its input is closed.
  static constexpr std::chrono::milliseconds kGrace{300};

  // Starts `/bin/sh -c command`. Throws ChildError.
  explicit ChildProcess(const std::string& command);
  // Ends the child as end() does.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Queues `text` for the child's input and writes what the pipe takes now.
  // Text queued after the child closed its input is dropped.
  void send(std::string_view text);
  // Bytes queued but not yet written.
  std::size_t unsent() const { return outgoing_.size(); }
  // Writes the queue, waiting until the deadline at most. True when all of it
  // went out; false when the deadline passed or the child stopped reading.
  bool flush_until(Clock::time_point deadline);

  struct Incoming {
    enum class Kind {
      Line,     // `line` holds one line, without its line end
      Nothing,  // no whole line yet (and the deadline, if any, has passed)
      Closed,   // the child closed its output (it has ended, most likely)
      TooLong,  // a line longer than kLongestLine
    };
    Kind kind = Kind::Nothing;
    std::string line;
  };
  // The next line from the child. Without a deadline it takes only what has
  // arrived already; with one it waits for a line until then. Queued input
  // keeps going out meanwhile, so a child that writes while we write cannot
  // stall us both.
  Incoming next_line(std::optional<Clock::time_point> deadline = std::nullopt);

  // Closes the child's input, gives it `grace` to exit, then kills every
  // process it started and itself, and reaps it. Safe to call more than
  // once.
  void end(std::chrono::milliseconds grace = kGrace);
  // Once ended: "exited with status N" or "was killed by signal N (NAME)".
  // Empty while the child runs.
  const std::string& how_it_ended() const { return ending_; }
  // Once ended: true when it was still running after its grace and we
  // killed it (how_it_ended() then names our SIGKILL, not its own end).
  bool ended_by_us() const { return ended_by_us_; }
  pid_t pid() const { return pid_; }

 private:
  // Writes and reads what the pipes allow now, without waiting.
  void pump();
  void write_some();
  void read_some();
  void close_input();
  // Reaps the child if it has exited; true once it is reaped.
  bool reap(bool wait);

  pid_t pid_ = -1;
  int input_fd_ = -1;   // our end of the child's standard input
  int output_fd_ = -1;  // our end of the child's standard output
  std::string outgoing_;
  std::string incoming_;
  bool output_closed_ = false;
  bool reaped_ = false;
  bool ended_by_us_ = false;
  std::string ending_;
};

}  // namespace bots
