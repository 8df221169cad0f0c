// Reading a key script from a file or standard input, checked whole before
// anything runs: the headless runner and the window's --replay both start
// here, so a script that one refuses the other refuses too, with the same
// one-line message.
//
// A script may come from anyone (recordings are made to be sent around), so
// it is read in bounded pieces up to a bounded size, and what it may ask
// for depends on its use: a replay writes no file at all, and a headless
// run's shots and dumps stay inside its output folder (see output_file.hpp).
//
// Reads the file system and standard input, and writes the parser's
// warnings to standard error; nothing else.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "hosts/common/script.hpp"

namespace hosts::common {

// The largest script or recording read: hours of play fit in a fraction of
// it; a larger file is a mistake or a hostile one.
inline constexpr std::size_t kMostScriptBytes = std::size_t{64} << 20;

// Why `what` (a script or recording, named as messages name it) is
// refused for its size, without the program's name: the desktop and the
// page say it alike.
inline std::string too_large_script(const std::string& what) {
  return what + " is larger than " + std::to_string(kMostScriptBytes >> 20) +
         " MiB, more than any match needs";
}

// A script that cannot be read, or has a bad line. what() is the whole
// message for standard error, e.g. "zepra: cannot read script a.txt: No such
// file or directory" or "zepra: a.txt:12: unknown key 'Enterr'".
class ScriptLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ScriptUse {
  Headless,  // `--headless`: shots and dumps take relative paths without ".."
  Replay,    // `--replay`: no shot or dump at all
};

// Reads and parses the script at `path` ("-" for standard input, named
// "<stdin>" in messages) for `use`. Throws ScriptLoadError; prints each
// warning of the parser (a recording's cut last line) as a "zepra: " line.
Script load_script_file(const std::string& path, ScriptUse use = ScriptUse::Headless);

// Why a headless script's output path is refused, or "" when it is fine: it
// must be relative to the output folder, not climb out of it with "..", and
// hold no control characters.
std::string output_path_problem(std::string_view path);

}  // namespace hosts::common
