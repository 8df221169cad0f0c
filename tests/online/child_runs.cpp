// Children for the online match tests.
#include "child_runs.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace online_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Drops only lines with # in their first column; each kept line ends with a newline, even if the
// last one had none.
std::string without_comments(const std::string& text) {
  std::istringstream in(text);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (!line.starts_with("#")) kept += line + "\n";
  }
  return kept;
}

// args[0] is the program's path, as execv does not search PATH. The child changes folder before it
// opens its output files, so folder should be absolute.
Child spawn(const std::vector<std::string>& args, const fs::path& folder, const std::string& name) {
  Child child;
  child.err = folder / (name + ".err");
  child.pid = fork();
  if (child.pid == 0) {
    fs::current_path(folder);
    std::FILE* err = std::freopen(child.err.c_str(), "w", stderr);
    std::FILE* out = std::freopen((folder / (name + ".out")).c_str(), "w", stdout);
    (void)err;
    (void)out;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and buffers copied from the
    // parent.
    _exit(127);
  }
  return child;
}

// Gives the exit status, or 128 plus the signal's number (SIGTERM, 15, gives 143), or nothing when
// the limit ran out. Call it once per child: after that waitpid fails at once and the untouched
// status would read as exit 0.
std::optional<int> finish(const Child& child, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  int status = 0;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      kill(child.pid, SIGKILL);
      // Collects the killed child so that no zombie is left.
      waitpid(child.pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// Writes host.txt and join.txt, twenty rounds each; only the host's script has keys before and
// after the rounds.
void write_match_scripts(const fs::path& folder) {
  std::string host = "idle\nkey n\n";
  std::string join;
  for (int round = 0; round < 20; ++round) {
    host += "idle\nkey Space\nwait 5\nkey W\nwait 3\nkey D\n";
    join += "idle\nwait 8\nkey 2\nwait 4\nkey 4\n";
  }
  host += "idle\nkey N\n";
  write_file(folder / "host.txt", host);
  write_file(folder / "join.txt", join);
}

}  // namespace online_test
