// Standard error sent to /dev/null for a while.
#include "hosts/sdl/quiet_stderr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace hosts::sdl {

// Points descriptor 2 at /dev/null for the object's lifetime, flushing stderr before both switches
// so that buffered text goes where it was headed when written.
QuietStandardError::QuietStandardError() : saved_(-1) {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without a saved duplicate there is no way back, so nothing is redirected.
  if (saved_ >= 0 && null_device >= 0) dup2(null_device, STDERR_FILENO);
  if (null_device >= 0) close(null_device);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace hosts::sdl
