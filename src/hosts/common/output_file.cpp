// Atomic file writing with POSIX calls: the bytes go in full to PATH.tmp,
// which is then renamed over PATH. The temporary file sits in the same
// folder, so the rename never crosses file systems and is atomic.
#include "hosts/common/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hosts::common {

namespace {

[[noreturn]] void fail(const std::string& path, int error_number) {
  throw OutputError("cannot write " + path + ": " + std::strerror(error_number));
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw OutputError("cannot write a file with an empty name");
  const std::string temporary = path + ".tmp";
  // A plain create, so the user's umask decides the permissions as usual.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(path, errno);

  auto give_up = [&](int error_number) {
    ::unlink(temporary.c_str());
    fail(path, error_number);
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      give_up(error_number);
    }
    written += static_cast<std::size_t>(count);
  }
  if (::close(fd) != 0) give_up(errno);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) give_up(errno);
}

}  // namespace hosts::common
