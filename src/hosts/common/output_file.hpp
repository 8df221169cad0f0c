// Where screenshots, dumps and recordings go. Script outputs are written
// whole or not at all: the bytes go to a temporary file beside the target,
// which is then renamed over it, so a crash or a full disk never leaves half
// a PNG behind. A player's screenshots go to new files that never replace
// an old one.
// Tests hand the hosts an in-memory sink instead and never touch the disk.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hosts::common {

// A file that could not be written. what() is "cannot write PATH: REASON".
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `bytes` to `path` atomically (temporary file in the same folder,
// then rename). Throws OutputError; on failure the target is left as it was
// and the temporary file is removed.
void write_file_atomically(const std::string& path, std::string_view bytes);

// Writes `bytes` to a new file in `folder`: STEM.EXTENSION, or STEM-2,
// STEM-3 and so on before the extension, whichever is the first name not
// taken. Never replaces a file: each name is claimed with O_EXCL, so two
// programs saving at once never share one. Returns the path written.
// Throws OutputError (and removes what it began) when it cannot.
std::string write_new_file(const std::string& folder, const std::string& stem,
                           const std::string& extension, std::string_view bytes);

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Stores `bytes` under `path`, replacing what was there. Throws OutputError.
  virtual void write(const std::string& path, std::string_view bytes) = 0;
};

// The real file system, through write_file_atomically.
class FileSink : public OutputSink {
 public:
  void write(const std::string& path, std::string_view bytes) override {
    write_file_atomically(path, bytes);
  }
};

// Keeps every output in memory by path; a later write to a path replaces the
// earlier one, as a file would.
class MemorySink : public OutputSink {
 public:
  void write(const std::string& path, std::string_view bytes) override {
    files_[path] = std::string(bytes);
  }
  const std::map<std::string, std::string>& files() const { return files_; }

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace hosts::common
