// Keeps standard error quiet while SDL probes its drivers. With no sound
// card ALSA's library prints a dozen lines before SDL reports the failure,
// and with no desktop session the Wayland library prints its own; the
// program then says what went wrong once, in one line of its own.
#pragma once

namespace hosts::sdl {

// While one exists, file descriptor 2 goes to /dev/null; it is put back when
// the object goes. Only for the start-up probes: other threads' messages
// meanwhile are lost too.
class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace hosts::sdl
