// Script files read with POSIX calls, so that a folder or an unreadable
// file gives the system's own reason.
#include "hosts/common/script_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "program_identity.hpp"

namespace hosts::common {

namespace {

constexpr const char* kStdinName = "<stdin>";

// The whole of a file descriptor's contents, or the errno that stopped it.
std::optional<std::string> read_all(int fd, int& error_number) {
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return text;
    if (count < 0) {
      if (errno == EINTR) continue;
      error_number = errno;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

[[noreturn]] void refuse(const std::string& what, int error_number) {
  throw ScriptLoadError(std::string(app::kProgramName) + ": cannot read " + what + ": " +
                        std::strerror(error_number));
}

std::string read_script_text(const std::string& path) {
  int error_number = 0;
  if (path == "-") {
    auto text = read_all(STDIN_FILENO, error_number);
    if (!text) refuse("the script from standard input", error_number);
    return *text;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) refuse("script " + path, errno);
  auto text = read_all(fd, error_number);
  ::close(fd);
  if (!text) refuse("script " + path, error_number);
  return *text;
}

}  // namespace

Script load_script_file(const std::string& path) {
  const std::string text = read_script_text(path);
  try {
    return parse_script(text, path == "-" ? kStdinName : path);
  } catch (const ScriptError& error) {
    throw ScriptLoadError(error.what());
  }
}

}  // namespace hosts::common
