// Script files read with POSIX calls, so that a folder or an unreadable
// file gives the system's own reason.
#include "hosts/common/script_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

#include "hosts/common/message_text.hpp"
#include "program_identity.hpp"

namespace hosts::common {

namespace {

constexpr const char* kStdinName = "<stdin>";
// At 64 KiB a piece, a script of the full 64 MiB takes at least 1024 reads.
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

std::string prefixed(const std::string& message) {
  return std::string(app::kProgramName) + ": " + message;
}

[[noreturn]] void refuse(const std::string& what, int error_number) {
  throw ScriptLoadError(prefixed("cannot read " + what + ": " + std::strerror(error_number)));
}

[[noreturn]] void refuse_size(const std::string& what) {
  throw ScriptLoadError(prefixed(too_large_script(what)));
}

// The whole of a file descriptor's contents, read a piece at a time and
// never more than the limit (a pipe or /dev/zero has no size to ask first).
std::string read_all(int fd, const std::string& what) {
  std::string text;
  for (;;) {
    const std::size_t at = text.size();
    // Tested before each read, so the text can overshoot the limit by one piece at most. Exactly
    // kMostScriptBytes still passes: the next read returns 0 and ends the loop, while one byte
    // more is refused on the next pass.
    if (at > kMostScriptBytes) refuse_size(what);
    text.resize(at + kPieceBytes);
    const ssize_t count = ::read(fd, text.data() + at, kPieceBytes);
    if (count < 0) {
      // Drops the room made for this piece, so that a read interrupted by a signal is retried at
      // the same offset without leaving zero bytes in the text.
      text.resize(at);
      if (errno == EINTR) continue;
      refuse(what, errno);
    }
    // A pipe or terminal may hand over less than a full piece; only a count of 0 means the end.
    text.resize(at + static_cast<std::size_t>(count));
    if (count == 0) {
      text.shrink_to_fit();
      return text;
    }
  }
}

std::string read_script_text(const std::string& path, const std::string& what) {
  if (path == "-") return read_all(STDIN_FILENO, what);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) refuse(what, errno);
  struct stat status {};
  // Refuses a large regular file before reading it. Other kinds of file, and one that grows after
  // this check, are left to the limit in read_all.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) > kMostScriptBytes) {
    ::close(fd);
    refuse_size(what);
  }
  // read_all reports failure by throwing, so the descriptor has to be closed on both ways out.
  try {
    std::string text = read_all(fd, what);
    ::close(fd);
    return text;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

// Checks each command against what `use` allows.
void check_use(const Script& script, ScriptUse use) {
  for (const ScriptCommand& command : script.commands) {
    if (!command.writes_file()) continue;
    const char* const word = command.kind == ScriptCommand::Kind::Shot ? "shot" : "dump";
    const std::string where = script.name + ":" + std::to_string(command.line) + ": ";
    if (use == ScriptUse::Replay) {
      throw ScriptLoadError(prefixed(where + "a replay writes no files, so '" + word +
                                     "' is refused (run it with --headless to write them)"));
    }
    const std::string problem = output_path_problem(script.file_of(command));
    if (!problem.empty()) throw ScriptLoadError(prefixed(where + word + " " + problem));
  }
}

}  // namespace

// The result is a phrase without a subject, because check_use puts "shot" or "dump" in front of
// it.
std::string output_path_problem(std::string_view path) {
  const std::string shown = quoted(path);
  if (path.starts_with('/')) {
    return "writes only inside the output folder: " + shown + " is not a relative path";
  }
  for (const char c : path) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would count as below 32
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return "takes no control characters in file names: " + shown;
  }
  std::size_t at = 0;
  // Looks at whole components, so "..a" passes. For "a/..", `at` goes 0, 2, 5, and the piece from
  // 2 to 4 is refused.
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (path.substr(at, end - at) == "..") {
      return "writes only inside the output folder: " + shown + " climbs out with '..'";
    }
    at = end + 1;
  }
  if (path.ends_with('/')) return "needs a file name, not the folder " + shown;
  return {};
}

Script load_script_file(const std::string& path, ScriptUse use) {
  const std::string what =
      (use == ScriptUse::Replay ? "replay " : "script ") +
      (path == "-" ? std::string("from standard input") : shown_text(path, path.size()));
  const std::string text = read_script_text(path, what);
  Script script;
  try {
    script = parse_script(text, path == "-" ? kStdinName : path);
  } catch (const ScriptError& error) {
    throw ScriptLoadError(prefixed(error.what()));
  }
  check_use(script, use);
  // Comes after check_use, so a refused script gives its error alone, without warnings.
  for (const std::string& warning : script.warnings) std::cerr << prefixed(warning) << '\n';
  return script;
}

}  // namespace hosts::common
