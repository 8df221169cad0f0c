// `zepra --headless SCRIPT`: reads and checks the whole script first (a bad
// line stops everything before any file is written), opens the trace, runs
// the game, writes the final dump and turns the end into an exit status.
#include "hosts/headless/headless_run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "hosts/common/display_dump.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/headless/headless_session.hpp"

namespace hosts::headless {

namespace {

constexpr int kUsageError = 2;
constexpr const char* kStdinName = "<stdin>";

void complain(const std::string& message) {
  std::cerr << app::kProgramName << ": " << message << '\n';
}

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

std::optional<std::string> read_script_text(const std::string& path) {
  int error_number = 0;
  if (path == "-") {
    auto text = read_all(STDIN_FILENO, error_number);
    if (!text)
      complain("cannot read the script from standard input: " +
               std::string(std::strerror(error_number)));
    return text;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    complain("cannot read script " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  auto text = read_all(fd, error_number);
  ::close(fd);
  if (!text) complain("cannot read script " + path + ": " + std::strerror(error_number));
  return text;
}

}  // namespace

int run_headless(const app::AppOptions& options) {
  const std::string& path = *options.headless_script;
  const std::optional<std::string> text = read_script_text(path);
  if (!text) return kUsageError;

  common::Script script;
  try {
    script = common::parse_script(*text, path == "-" ? kStdinName : path);
  } catch (const common::ScriptError& error) {
    std::cerr << error.what() << '\n';
    return kUsageError;
  }

  std::ofstream trace_file;
  if (options.trace_file) {
    trace_file.open(*options.trace_file, std::ios::binary | std::ios::trunc);
    if (!trace_file.is_open()) {
      complain("cannot write trace " + *options.trace_file + ": " + std::strerror(errno));
      return kUsageError;
    }
  }

  common::FileSink outputs;
  const HeadlessResult result =
      run_script(script, outputs, options.trace_file ? &trace_file : nullptr);
  if (!result.error_line.empty()) std::cerr << result.error_line << '\n';
  int status = result.exit_status;

  if (options.trace_file) {
    trace_file.close();
    if (trace_file.fail()) {
      complain("cannot write trace " + *options.trace_file + ": " + std::strerror(errno));
      status = kUsageError;
    }
  }
  if (options.final_dump_file) {
    try {
      common::write_file_atomically(*options.final_dump_file,
                                    common::display_dump_json(result.display));
    } catch (const common::OutputError& error) {
      complain(std::string("final dump: ") + error.what());
      status = kUsageError;
    }
  }
  return status;
}

}  // namespace hosts::headless
