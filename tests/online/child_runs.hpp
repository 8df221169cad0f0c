// For the online tests that play whole matches between programs: build/zepra
// (and the tests' own peers) run as children, each in a folder with its
// standard output and error in files there, each bounded in time; and the
// two sides' key scripts those matches play.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace online_test {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// The lines of a recording that are not comments (its header names the file
// and the time it was made).
std::string without_comments(const std::string& text);

struct Child {
  pid_t pid = -1;
  std::filesystem::path err;
};

// `args` (the program first) run in `folder`, its output in NAME.out and
// NAME.err there.
Child spawn(const std::vector<std::string>& args, const std::filesystem::path& folder,
            const std::string& name);

// The exit status (128 + signal when killed by one), or nothing when it
// had to be killed after `limit`.
std::optional<int> finish(const Child& child, std::chrono::seconds limit);

// host.txt and join.txt in `folder`: the host answers every prompt and
// steers now and then; the joiner steers only. A round ends early or late;
// either way the host's script holds enough answers for the longest match,
// and then "N".
void write_match_scripts(const std::filesystem::path& folder);

}  // namespace online_test
