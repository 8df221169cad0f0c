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

#include "keys/key_spelling.hpp"
#include "services/keyboard.hpp"

namespace hosts::common {

// The longest wait a script may ask for, in key polls or in moments. A whole
// match takes a few thousand polls and a player who leaves the game at a
// prompt adds one poll a rest, so no real match comes near it; a wait beyond
// it would only keep the program busy for ever.
inline constexpr std::uint64_t kMostWait = 100'000'000;
// The most all of a script's waits may add up to, key polls and moments
// together: a match's game takes some twenty polls a second of play, so this
// is weeks of play, while a script of many long waits (ten of the longest
// one kept the program busy for half a minute) is refused at the line that
// goes over it.
inline constexpr std::uint64_t kMostWaitInAll = 100'000'000;

// One command, kept small: a long recording holds millions of them.
struct ScriptCommand {
  enum class Kind : std::uint8_t {
    Key,          // type `keystroke` into the type-ahead
    Break,        // press the break key
    Wait,         // let `count` more key polls pass
    WaitMoments,  // let `count` more moments pass (see Machine::moments)
    Idle,         // go on when the game next waits for a key with nothing typed
    Shot,         // write the screen as a PNG to Script::files[count]
    Dump,         // write the display state as JSON to Script::files[count]
    End,          // stop the run here, at once, with status 0
  };
  Kind kind = Kind::Idle;
  services::Keystroke keystroke{};
  std::uint32_t line = 0;  // 1-based line of the script it came from; 0 when built in code
  // Wait: key polls; WaitMoments: moments; Shot and Dump: the index of the
  // file name in Script::files.
  std::uint64_t count = 0;
  bool operator==(const ScriptCommand&) const = default;

  bool writes_file() const { return kind == Kind::Shot || kind == Kind::Dump; }
};

struct Script {
  std::string name;  // how messages name the script: its path, or "<stdin>"
  std::vector<ScriptCommand> commands;
  std::vector<std::string> files;  // the file names of shot and dump, in order
  // What the parser let pass but a reader should hear of ("NAME:LINE: ..."),
  // such as the cut last line of a recording.
  std::vector<std::string> warnings;

  // The file a shot or dump writes.
  const std::string& file_of(const ScriptCommand& command) const { return files[command.count]; }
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
// only labels the messages. Lines may end in "\n" or "\r\n"; a UTF-8
// byte-order mark at the start is skipped. In a recording (a text whose
// first line is a recording header, see is_recording_header) an unterminated
// last line is what a crash or a full disk cut short: it is left out, with a
// warning, rather than read as another command ("key E" for "key Enter").
Script parse_script(std::string_view text, std::string_view name);

// The first line of every recording: "# zepra VERSION recording...".
bool is_recording_header(std::string_view line);

// A `key` argument is a key spelling (keys/key_spelling.hpp).
using keys::keystroke_from_spelling;
using keys::spelling_of;

// One command as a script line, without comment or line end ("key D",
// "wait 12", "wait 3 moments", "key Break", "shot arena.png", "end").
// `file` is the file name of a shot or dump.
std::string format_command(const ScriptCommand& command, std::string_view file = {});

}  // namespace hosts::common
