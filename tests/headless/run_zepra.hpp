// build/zepra spawned as a player runs it, in a folder of its own: its exit
// status, what it printed, and helpers to set up and read back its files.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.hpp"

struct Outcome {
  int status = -1;  // the exit status, or 128 + N when signal N ended it
  std::string out;
  std::string err;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs zepra in `folder` with `arguments` (already shell-safe) and `input` on
// standard input, after the shell commands `before` (limits, say). Its
// output files go into the folder; stdout and stderr are caught in files
// outside it, so they are not counted as outputs.
inline Outcome run_zepra(const TempFolder& folder, const std::string& arguments,
                         const std::string& input = "", const std::string& before = "") {
  const TempFolder capture;
  write_file(capture.file("in"), input);
  const std::string command = "cd '" + folder.path().string() + "' && " + before + " '" +
                              ZEPRA_BINARY "' " + arguments + " <'" + capture.file("in") + "' >'" +
                              capture.file("out") + "' 2>'" + capture.file("err") + "'";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  if (WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
  outcome.out = read_file(capture.file("out"));
  outcome.err = read_file(capture.file("err"));
  return outcome;
}
