// File writing with POSIX calls. Atomic writes put the bytes in full into
// PATH.tmp, which is then renamed over PATH; the temporary file sits in the
// same folder, so the rename never crosses file systems and is atomic. New
// files claim their name with O_EXCL, so nothing is ever replaced.
#include "hosts/common/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hosts::common {

namespace {

// How many names write_new_file tries before it gives up.
constexpr int kMostNameTries = 10'000;

[[noreturn]] void fail(const std::string& path, int error_number) {
  throw OutputError("cannot write " + path + ": " + std::strerror(error_number));
}

// Writes all of `bytes` to `fd`; the errno that stopped it, or 0.
int write_all(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(count);
  }
  return 0;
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
  const int write_error = write_all(fd, bytes);
  if (write_error != 0) {
    ::close(fd);
    give_up(write_error);
  }
  if (::close(fd) != 0) give_up(errno);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) give_up(errno);
}

std::string write_new_file(const std::string& folder, const std::string& stem,
                           const std::string& extension, std::string_view bytes) {
  const std::string base = (folder.empty() ? std::string(".") : folder) + "/" + stem;
  for (int number = 1; number <= kMostNameTries; ++number) {
    const std::string path =
        base + (number == 1 ? std::string() : "-" + std::to_string(number)) + extension;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail(path, errno);
    }
    int error_number = write_all(fd, bytes);
    if (::close(fd) != 0 && error_number == 0) error_number = errno;
    if (error_number != 0) {
      ::unlink(path.c_str());
      fail(path, error_number);
    }
    return path;
  }
  throw OutputError("cannot write " + base + extension + ": every name is taken");
}

}  // namespace hosts::common
