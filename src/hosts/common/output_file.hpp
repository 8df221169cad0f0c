// Where screenshots, dumps, traces and recordings go, and how they are
// written so that no file is lost or half-written and no file is touched
// that should not be:
//
//   - a file is replaced only when it is a regular file (never a folder, a
//     device, a FIFO, a socket or a symbolic link);
//   - a replacement is written whole to a fresh temporary file beside the
//     target (a new unique name, created with O_EXCL and O_NOFOLLOW, so no
//     file already there is followed, opened or removed) and then renamed
//     over it: a crash or a full disk leaves the older file as it was;
//   - a script's shots and dumps go into one output folder and never out of
//     it: relative paths only, and no symbolic link on the way is followed;
//   - a player's screenshots go to new files that never replace an old one.
//
// Tests hand the hosts an in-memory sink instead and never touch the disk.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hosts::common {

// A file that could not be written. what() is "cannot write PATH: REASON".
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `bytes` to `path` atomically. The folder is taken as named (it is
// the user's own, given on the command line); the file must be absent or a
// regular file, and keeps its permissions when replaced. Throws OutputError;
// on failure the target is left as it was and the temporary file is removed.
void write_file_atomically(const std::string& path, std::string_view bytes);

// Why `path` cannot be replaced as things stand ("cannot write PATH: it is
// a folder", a missing folder...), or "": the check made before a run.
std::string replace_problem(const std::string& path);

// Writes `bytes` to a new file in `folder`: STEM.EXTENSION, or STEM-2,
// STEM-3 and so on before the extension, whichever is the first name not
// taken. Never replaces a file: each name is claimed with O_EXCL, so two
// programs saving at once never share one. Returns the path written.
// Throws OutputError (and removes what it began) when it cannot.
std::string write_new_file(const std::string& folder, const std::string& stem,
                           const std::string& extension, std::string_view bytes);

// Which file a path names, to tell two names of one file apart from two
// files: a file that exists is its device and inode; one that does not yet
// is its folder's device and inode and its own name.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for a file that exists
  bool operator==(const FileIdentity&) const = default;
};

// The identity of `path` (a command-line path), or nullopt when neither it
// nor its folder can be found.
std::optional<FileIdentity> identify_path(const std::string& path);

// The one folder a script writes into: relative paths below it, walked one
// folder at a time without following a symbolic link.
class OutputFolder {
 public:
  // Opens `path` ("." for the current folder). Throws OutputError when it
  // is missing or not a folder.
  explicit OutputFolder(const std::string& path);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Writes `bytes` to `relative` atomically. Throws OutputError, with
  // `relative` as the path it names.
  void write(const std::string& relative, std::string_view bytes) const;
  // Why `relative` cannot be written as things stand (a symbolic link or a
  // file on the way, a target that is not a regular file), or "". A folder
  // that is missing is no problem yet: it is found when the write comes.
  std::string problem_with(const std::string& relative) const;
  // The identity of `relative`, or nullopt when its folder does not exist.
  std::optional<FileIdentity> identify(const std::string& relative) const;

 private:
  int fd_ = -1;
};

// An output stream over a file descriptor it owns, which remembers the first
// write error (errno) instead of only failing.
class FileStream : public std::ostream {
 public:
  explicit FileStream(int fd);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // The errno of the first failed write or close, or 0.
  int error() const;
  // Flushes and closes; returns error().
  int close();

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

// A file written as a run goes (the trace) that replaces the older one only
// once it is complete: the lines go to a fresh temporary file beside
// `path`, renamed over it by commit(). Until then, and if the run is lost,
// the older file stays whole.
class PendingFile {
 public:
  // Checks the target (absent or a regular file) and creates the temporary
  // at once, so an unwritable place is found before anything runs. Throws
  // OutputError.
  explicit PendingFile(const std::string& path);
  // Removes the temporary unless it was committed.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  std::ostream& stream() { return *stream_; }
  // Puts the finished file in place. Throws OutputError (the older file is
  // left as it was and the temporary removed) when a write failed or the
  // rename does.
  void commit();
  // Removes the temporary; the older file stays.
  void abandon();

 private:
  std::string path_;
  int folder_fd_ = -1;
  std::string name_;
  std::string temporary_;
  std::optional<mode_t> old_mode_;
  std::unique_ptr<FileStream> stream_;
  bool done_ = false;  // committed or abandoned
};

// A file written line by line as a run goes (a recording): each line is on
// disk at once, so a crash loses nothing already played. Checked and opened
// before the run, but emptied only when the run starts, so a run refused
// before it starts leaves an older file whole.
class LiveFile {
 public:
  // Checks the target (absent or a regular file, not a link) and opens it
  // without emptying it. Throws OutputError.
  explicit LiveFile(const std::string& path);
  ~LiveFile();
  LiveFile(const LiveFile&) = delete;
  LiveFile& operator=(const LiveFile&) = delete;

  FileStream& stream() { return *stream_; }
  // The run starts: the file starts afresh.
  void start();
  // The run never started: a file that this made goes again, an older one
  // stays as it was.
  void abandon();

 private:
  int folder_fd_ = -1;
  std::string name_;
  bool created_ = false;
  int fd_ = -1;  // the stream's
  std::unique_ptr<FileStream> stream_;
  bool abandoned_ = false;
};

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

// Inside one output folder, through OutputFolder::write.
class FolderSink : public OutputSink {
 public:
  explicit FolderSink(const OutputFolder& folder) : folder_(folder) {}
  void write(const std::string& path, std::string_view bytes) override {
    folder_.write(path, bytes);
  }

 private:
  const OutputFolder& folder_;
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
