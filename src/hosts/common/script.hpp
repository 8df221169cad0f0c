// The key script: the little language that drives a headless run, a replay
// in the window and every golden test. A script is one command a line; this
// file turns its text into commands (stopping at the first bad line with a
// "FILE:LINE: message" report) and turns keystrokes back into their script
// spelling, so a recorded match is a script that parses to the same keys.
//
// Pure text in, plain data out: no files, no machine, no SDL.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/keyboard.hpp"

namespace hosts::common {

struct ScriptCommand {
  enum class Kind {
    Key,          // type `keystroke` into the type-ahead
    Break,        // press the break key
    Wait,         // let `polls` more key polls pass
    WaitMoments,  // let `moments` more moments pass (see Machine::moments)
    Idle,         // go on when the game next waits for a key with nothing typed
    Shot,         // write the screen as a PNG to `file`
    Dump,         // write the display state as JSON to `file`
    End,          // stop the run here, at once, with status 0
  };
  Kind kind = Kind::Idle;
  services::Keystroke keystroke{};
  std::uint64_t polls = 0;
  std::uint64_t moments = 0;
  std::string file;
  int line = 0;  // 1-based line of the script it came from; 0 when built in code
  bool operator==(const ScriptCommand&) const = default;
};

struct Script {
  std::string name;  // how messages name the script: its path, or "<stdin>"
  std::vector<ScriptCommand> commands;
};

// The first bad line of a script. what() is "NAME:LINE: message".
class ScriptError : public std::runtime_error {
 public:
  ScriptError(const std::string& name, int line, const std::string& message);
  int line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  int line_;
  std::string message_;
};

// Parses the whole text; throws ScriptError at the first bad line. `name`
// only labels the messages. Lines may end in "\n" or "\r\n".
Script parse_script(std::string_view text, std::string_view name);

// The keystroke that a `key` argument names ("D", "Enter", "F1", "code:200",
// "ext:72"); nullopt when it names none. "Break" is not a keystroke: it is
// the separate Break command, so it gives nullopt here too.
std::optional<services::Keystroke> keystroke_from_spelling(std::string_view spelling);

// The canonical spelling of a keystroke as a `key` argument: a printable
// character as it stands, else its name, else code:N or ext:N. Parsing the
// spelling gives the same keystroke back.
std::string spelling_of(services::Keystroke keystroke);

// One command as a script line, without comment or line end ("key D",
// "wait 12", "wait 3 moments", "key Break", "shot arena.png", "end").
std::string format_command(const ScriptCommand& command);

}  // namespace hosts::common
