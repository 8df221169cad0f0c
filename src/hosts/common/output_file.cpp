// File writing with POSIX calls. Every replacement goes through a temporary
// file with a fresh name in the target's own folder, so the rename never
// crosses file systems and is atomic, and nothing that happens to lie under
// a predictable name (a symbolic link, a FIFO, someone's notes) is touched.
// Script outputs walk their folder path with openat and O_NOFOLLOW, one
// folder at a time, so a link on the way cannot lead them elsewhere.
#include "hosts/common/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <streambuf>
#include <vector>

#include "hosts/common/message_text.hpp"

namespace hosts::common {

namespace {

// How many names write_new_file tries before it gives up.
constexpr int kMostNameTries = 10'000;
// How many fresh temporary names are tried (each one is new and random, so
// a clash means someone is guessing them).
constexpr int kMostTemporaryTries = 100;
// The part of a target's name a temporary name repeats, so that it stays
// within the longest name a folder takes.
constexpr std::size_t kMostNameInTemporary = 200;

std::string shown_path(const std::string& path) {
  return shown_text(path, path.size());
}

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw OutputError("cannot write " + shown_path(path) + ": " + reason);
}

[[noreturn]] void fail(const std::string& path, int error_number) {
  fail(path, std::strerror(error_number));
}

// Closes a file descriptor when it goes.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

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

// "a/b/c.png" as folder "a/b" and name "c.png"; a bare name is in ".".
std::pair<std::string, std::string> split_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// The user's own folder, as named on the command line.
OwnedFd open_named_folder(const std::string& folder, const std::string& path) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return OwnedFd(fd);
  if (errno == ENOENT) fail(path, "no such folder " + shown_path(folder));
  if (errno == ENOTDIR) fail(path, shown_path(folder) + " is not a folder");
  fail(path, errno);
}

// The permissions of the regular file `name` in `folder_fd`, nullopt when
// there is none; refuses anything else there.
std::optional<mode_t> replaceable(int folder_fd, const std::string& name, const std::string& path) {
  if (name.empty() || name == "." || name == "..") fail(path, "it is a folder");
  struct stat status {};
  if (::fstatat(folder_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    fail(path, errno);
  }
  if (S_ISREG(status.st_mode)) return status.st_mode & 07777;
  if (S_ISDIR(status.st_mode)) fail(path, "it is a folder");
  if (S_ISLNK(status.st_mode)) {
    fail(path, "it is a symbolic link, and zepra replaces only regular files");
  }
  fail(path,
       "it is not a regular file (a device, FIFO or socket), and zepra replaces only "
       "regular files");
}

// A fresh temporary file beside `name` in `folder_fd`: NAME.XXXXXXXX.tmp
// with a random part, created with O_EXCL and O_NOFOLLOW so that nothing
// already there is opened. Sets `temporary` to its name.
OwnedFd create_temporary(int folder_fd, const std::string& name, const std::string& path,
                         std::string& temporary) {
  std::random_device random;
  const std::string stem = name.substr(0, kMostNameInTemporary);
  for (int attempt = 0; attempt < kMostTemporaryTries; ++attempt) {
    char tag[16];
    std::snprintf(tag, sizeof tag, ".%08x.tmp", static_cast<unsigned>(random()));
    temporary = stem + tag;
    // A plain create, so the user's umask decides the permissions as usual.
    const int fd = ::openat(folder_fd, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return OwnedFd(fd);
    if (errno != EEXIST) fail(path, errno);
  }
  fail(path, "no fresh name for a temporary file");
}

// The whole replacement of `name` in `folder_fd` by `bytes`.
void replace_in_folder(int folder_fd, const std::string& name, std::string_view bytes,
                       const std::string& path) {
  const std::optional<mode_t> old_mode = replaceable(folder_fd, name, path);
  std::string temporary;
  OwnedFd fd = create_temporary(folder_fd, name, path, temporary);
  auto give_up = [&](int error_number) {
    ::unlinkat(folder_fd, temporary.c_str(), 0);
    fail(path, error_number);
  };
  if (old_mode && ::fchmod(fd.get(), *old_mode) != 0) give_up(errno);
  const int write_error = write_all(fd.get(), bytes);
  if (write_error != 0) give_up(write_error);
  if (::close(fd.release()) != 0) give_up(errno);
  if (::renameat(folder_fd, temporary.c_str(), folder_fd, name.c_str()) != 0) {
    const int error_number = errno;
    ::unlinkat(folder_fd, temporary.c_str(), 0);
    if (error_number == EISDIR) fail(path, "it is a folder");
    fail(path, error_number);
  }
}

// The folder parts and the file name of a relative output path, with empty
// and "." parts left out.
std::vector<std::string> path_parts(const std::string& relative) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', at), relative.size());
    std::string part = relative.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = end + 1;
  }
  return parts;
}

// The folder of `relative` below `base_fd`, opened one part at a time
// without following a link, and the file's name in it. Throws OutputError.
std::pair<OwnedFd, std::string> walk(int base_fd, const std::string& relative) {
  if (relative.empty() || relative.front() == '/') {
    fail(relative, "only a relative path inside the output folder is written");
  }
  std::vector<std::string> parts = path_parts(relative);
  if (parts.empty() || relative.back() == '/') fail(relative, "it is a folder");
  OwnedFd folder(::fcntl(base_fd, F_DUPFD_CLOEXEC, 0));
  if (folder.get() < 0) fail(relative, errno);
  std::string so_far;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    so_far += (so_far.empty() ? "" : "/") + part;
    if (part == "..") fail(relative, "only a path inside the output folder is written");
    const int next =
        ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int error_number = errno;
      struct stat status {};
      const bool is_link =
          ::fstatat(folder.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(status.st_mode);
      if (is_link) {
        fail(relative, shown_path(so_far) + " is a symbolic link, and output paths follow none");
      }
      if (error_number == ENOENT) fail(relative, "no such folder " + shown_path(so_far));
      if (error_number == ENOTDIR) fail(relative, shown_path(so_far) + " is not a folder");
      fail(relative, error_number);
    }
    folder = OwnedFd(next);
  }
  if (parts.back() == "..") fail(relative, "only a path inside the output folder is written");
  return {std::move(folder), parts.back()};
}

std::optional<FileIdentity> identity_in(int folder_fd, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder_fd, name.c_str(), &status, 0) == 0) {
    return FileIdentity{status.st_dev, status.st_ino, {}};
  }
  if (::fstat(folder_fd, &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino, name};
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw OutputError("cannot write a file with an empty name");
  const auto [folder, name] = split_folder(path);
  const OwnedFd folder_fd = open_named_folder(folder, path);
  replace_in_folder(folder_fd.get(), name, bytes, path);
}

std::string replace_problem(const std::string& path) {
  try {
    if (path.empty()) throw OutputError("cannot write a file with an empty name");
    const auto [folder, name] = split_folder(path);
    const OwnedFd folder_fd = open_named_folder(folder, path);
    replaceable(folder_fd.get(), name, path);
  } catch (const OutputError& error) {
    return error.what();
  }
  return {};
}

std::string write_new_file(const std::string& folder, const std::string& stem,
                           const std::string& extension, std::string_view bytes) {
  const std::string base = (folder.empty() ? std::string(".") : folder) + "/" + stem;
  for (int number = 1; number <= kMostNameTries; ++number) {
    const std::string path =
        base + (number == 1 ? std::string() : "-" + std::to_string(number)) + extension;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
  throw OutputError("cannot write " + shown_path(base + extension) + ": every name is taken");
}

std::optional<FileIdentity> identify_path(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const auto [folder, name] = split_folder(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const OwnedFd folder_fd(fd);
  return identity_in(folder_fd.get(), name.empty() ? std::string(".") : name);
}

// The output folder.

OutputFolder::OutputFolder(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) return;
  const int error_number = errno;
  const std::string shown = shown_path(path);
  if (error_number == ENOENT) throw OutputError("no such output folder " + shown);
  if (error_number == ENOTDIR) throw OutputError("the output folder " + shown + " is not a folder");
  throw OutputError("cannot open the output folder " + shown + ": " + std::strerror(error_number));
}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFolder::write(const std::string& relative, std::string_view bytes) const {
  const auto [folder, name] = walk(fd_, relative);
  replace_in_folder(folder.get(), name, bytes, relative);
}

std::string OutputFolder::problem_with(const std::string& relative) const {
  try {
    const auto [folder, name] = walk(fd_, relative);
    replaceable(folder.get(), name, relative);
  } catch (const OutputError& error) {
    const std::string message = error.what();
    // A folder that is not there yet is found when the write comes.
    if (message.find(": no such folder ") != std::string::npos) return {};
    return message;
  }
  return {};
}

std::optional<FileIdentity> OutputFolder::identify(const std::string& relative) const {
  try {
    const auto [folder, name] = walk(fd_, relative);
    return identity_in(folder.get(), name);
  } catch (const OutputError&) {
    return std::nullopt;
  }
}

// Streams over a file descriptor.

class FileStream::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), space_(kBufferBytes) {
    setp(space_.data(), space_.data() + space_.size());
  }
  ~Buffer() override { close(); }

  int error() const { return error_; }
  int close() {
    if (fd_ < 0) return error_;
    flush_out();
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return error_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!flush_out()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return flush_out() ? 0 : -1; }

 private:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

  bool flush_out() {
    const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(space_.data(), space_.data() + space_.size());
    if (error_ != 0 || fd_ < 0) return false;
    error_ = write_all(fd_, pending);
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
  std::vector<char> space_;
};

FileStream::FileStream(int fd) : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(fd)) {
  rdbuf(buffer_.get());
}

FileStream::~FileStream() = default;

int FileStream::error() const {
  return buffer_->error();
}

int FileStream::close() {
  flush();
  return buffer_->close();
}

// The pending file.

PendingFile::PendingFile(const std::string& path) : path_(path) {
  if (path.empty()) throw OutputError("cannot write a file with an empty name");
  const auto [folder, name] = split_folder(path);
  OwnedFd folder_fd = open_named_folder(folder, path);
  old_mode_ = replaceable(folder_fd.get(), name, path);
  OwnedFd fd = create_temporary(folder_fd.get(), name, path, temporary_);
  name_ = name;
  folder_fd_ = folder_fd.release();
  stream_ = std::make_unique<FileStream>(fd.release());
}

PendingFile::~PendingFile() {
  abandon();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

// The stream outlives commit() and abandon() (closed, it takes no more
// bytes), so a trace writer still holding it may finish harmlessly.
void PendingFile::abandon() {
  if (done_) return;
  done_ = true;
  stream_->close();
  ::unlinkat(folder_fd_, temporary_.c_str(), 0);
}

void PendingFile::commit() {
  if (done_) fail(path_, "it was given up");
  done_ = true;
  stream_->flush();
  int error_number = stream_->error();
  // The older file's permissions carry over to its replacement.
  if (error_number == 0 && old_mode_) {
    if (::fchmodat(folder_fd_, temporary_.c_str(), *old_mode_, 0) != 0) error_number = errno;
  }
  const int close_error = stream_->close();
  if (error_number == 0) error_number = close_error;
  if (error_number == 0 &&
      ::renameat(folder_fd_, temporary_.c_str(), folder_fd_, name_.c_str()) != 0) {
    error_number = errno;
  }
  if (error_number != 0) {
    ::unlinkat(folder_fd_, temporary_.c_str(), 0);
    fail(path_,
         error_number == EISDIR ? std::string("it is a folder") : std::strerror(error_number));
  }
}

// The live file.

LiveFile::LiveFile(const std::string& path) {
  if (path.empty()) throw OutputError("cannot write a file with an empty name");
  const auto [folder, name] = split_folder(path);
  OwnedFd folder_fd = open_named_folder(folder, path);
  created_ = !replaceable(folder_fd.get(), name, path).has_value();
  // O_NONBLOCK: a FIFO put there since the check must not hang the open.
  OwnedFd fd(::openat(folder_fd.get(), name.c_str(),
                      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (fd.get() < 0) fail(path, errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    fail(path, "it is not a regular file, and zepra replaces only regular files");
  }
  ::fcntl(fd.get(), F_SETFL, 0);
  name_ = name;
  folder_fd_ = folder_fd.release();
  fd_ = fd.get();
  stream_ = std::make_unique<FileStream>(fd.release());
}

LiveFile::~LiveFile() {
  stream_->close();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

void LiveFile::start() {
  if (!abandoned_ && ::ftruncate(fd_, 0) != 0) stream_->setstate(std::ios::badbit);
}

void LiveFile::abandon() {
  if (abandoned_) return;
  abandoned_ = true;
  stream_->close();
  if (created_) ::unlinkat(folder_fd_, name_.c_str(), 0);
}

}  // namespace hosts::common
