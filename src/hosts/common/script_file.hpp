// Reading a key script from a file or standard input, checked whole before
// anything runs: the headless runner and the window's --replay both start
// here, so a script that one refuses the other refuses too, with the same
// one-line message.
//
// Reads the file system and standard input; nothing else.
#pragma once

#include <stdexcept>
#include <string>

#include "hosts/common/script.hpp"

namespace hosts::common {

// A script that cannot be read, or has a bad line. what() is the whole
// message for standard error, e.g. "zepra: cannot read script a.txt: No such
// file or directory" or "a.txt:12: unknown key 'Enterr'".
class ScriptLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and parses the script at `path` ("-" for standard input, named
// "<stdin>" in messages). Throws ScriptLoadError.
Script load_script_file(const std::string& path);

}  // namespace hosts::common
