// Parser and formatter of the key script. The grammar is line-based and tiny
// on purpose: a player should be able to write one by hand from the docs, and
// a recorder should be able to write one that reads back to the same keys.
#include "hosts/common/script.hpp"

#include <charconv>

#include "hosts/common/message_text.hpp"

namespace hosts::common {

namespace {

constexpr std::string_view kBreakName = "Break";

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A plain decimal number (digits only) no larger than `most`.
std::optional<std::uint64_t> parse_whole_number(std::string_view text, std::uint64_t most) {
  if (!is_digits(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > most) return std::nullopt;
  return value;
}

// Any white space separates words, a stray carriage return included, so no
// word (a file name above all) can carry one.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Drops the comment: everything from the first word that begins with '#',
// except the argument of `key`, so that `key #` still types '#'.
void drop_comment(std::vector<std::string_view>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool is_key_argument = i == 1 && words[0] == "key";
    if (words[i].front() == '#' && !is_key_argument) {
      words.resize(i);
      return;
    }
  }
}

ScriptCommand command_of(ScriptCommand::Kind kind) {
  ScriptCommand command;
  command.kind = kind;
  return command;
}

// Parses one line's words into a command, or returns the message that says
// what is wrong with it.
struct LineResult {
  std::optional<ScriptCommand> command;
  std::string error;
};

LineResult parse_key(const std::vector<std::string_view>& words) {
  if (words.size() < 2) return {{}, "key needs a key to type, e.g. 'key D' or 'key Enter'"};
  const std::string_view spelling = words[1];
  if (words.size() > 2) return {{}, "unexpected " + quoted(words[2]) + " after the key"};
  if (same_ignoring_case(spelling, kBreakName)) {
    return {command_of(ScriptCommand::Kind::Break), {}};
  }
  if (const auto keystroke = keystroke_from_spelling(spelling)) {
    ScriptCommand command = command_of(ScriptCommand::Kind::Key);
    command.keystroke = *keystroke;
    return {command, {}};
  }
  if (spelling.starts_with("code:")) {
    return {{}, "code:N needs N from 1 to 255, not " + quoted(spelling.substr(5))};
  }
  if (spelling.starts_with("ext:")) {
    return {{}, "ext:N needs N from 0 to 255, not " + quoted(spelling.substr(4))};
  }
  return {{}, "unknown key " + quoted(spelling)};
}

// `wait N` counts key polls; `wait N moments` counts every moment at which
// the game could notice a key or a break, which a recorder needs to place a
// break exactly (during the crash rings, say, where no poll happens).
LineResult parse_wait(const std::vector<std::string_view>& words) {
  if (words.size() < 2) return {{}, "wait needs a number of key polls, e.g. 'wait 10'"};
  const bool moments = words.size() > 2 && words[2] == "moments";
  const bool polls = words.size() > 2 && words[2] == "polls";
  if (words.size() > 3 || (words.size() == 3 && !moments && !polls)) {
    return {{},
            "unexpected " + quoted(words.back()) +
                " after the number (a wait counts key polls, or moments as in 'wait 5 moments')"};
  }
  const char* const unit = moments ? "moments" : "key polls";
  const auto count = parse_whole_number(words[1], kMostWait);
  if (!count && is_digits(words[1])) {
    return {{},
            "wait is at most " + std::to_string(kMostWait) + " " + unit +
                " (no match needs more), not " + quoted(words[1])};
  }
  if (!count) {
    return {{},
            std::string("wait needs a whole number of ") + unit + " (0 or more), not " +
                quoted(words[1])};
  }
  ScriptCommand command =
      command_of(moments ? ScriptCommand::Kind::WaitMoments : ScriptCommand::Kind::Wait);
  command.count = *count;
  return {command, {}};
}

LineResult parse_file_command(const std::vector<std::string_view>& words, ScriptCommand::Kind kind,
                              Script& script) {
  if (words.size() < 2) return {{}, std::string(words[0]) + " needs a file name"};
  if (words.size() > 2) {
    return {{},
            "unexpected " + quoted(words[2]) + " after the file name (file names have no blanks)"};
  }
  ScriptCommand command = command_of(kind);
  command.count = script.files.size();
  script.files.emplace_back(words[1]);
  return {command, {}};
}

LineResult parse_line(const std::vector<std::string_view>& words, Script& script) {
  const std::string_view command = words[0];
  if (command == "key") return parse_key(words);
  if (command == "wait") return parse_wait(words);
  if (command == "idle") {
    if (words.size() > 1) return {{}, "idle takes nothing, not " + quoted(words[1])};
    return {command_of(ScriptCommand::Kind::Idle), {}};
  }
  if (command == "shot") return parse_file_command(words, ScriptCommand::Kind::Shot, script);
  if (command == "dump") return parse_file_command(words, ScriptCommand::Kind::Dump, script);
  if (command == "end") {
    if (words.size() > 1) return {{}, "end takes nothing, not " + quoted(words[1])};
    return {command_of(ScriptCommand::Kind::End), {}};
  }
  return {{},
          "unknown command " + quoted(command) + " (commands: key, wait, idle, shot, dump, end)"};
}

// The lines of `text` that hold a command, at most: lines whose first word
// does not start a comment. Counted first so that the commands take one
// allocation of the right size, not a doubling vector's three times that.
std::size_t command_lines(std::string_view text) {
  std::size_t count = 0;
  bool line_start = true;
  for (const char c : text) {
    if (c == '\n') {
      line_start = true;
    } else if (line_start && !is_blank(c)) {
      if (c != '#') ++count;
      line_start = false;
    }
  }
  return count;
}

}  // namespace

ScriptError::ScriptError(const std::string& name, int line, const std::string& message)
    : std::runtime_error(name + ":" + std::to_string(line) + ": " + message),
      line_(line),
      message_(message) {}

bool is_recording_header(std::string_view line) {
  return line.starts_with("# zepra ") && line.find(" recording") != std::string_view::npos;
}

Script parse_script(std::string_view text, std::string_view name) {
  Script script{std::string(name), {}, {}, {}};
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const std::string_view first_line = text.substr(0, text.find('\n'));
  const bool cut_recording =
      is_recording_header(first_line) && !text.empty() && !text.ends_with('\n');
  script.commands.reserve(command_lines(text));

  int line_number = 0;
  std::uint64_t waited = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    ++line_number;
    if (cut_recording && end == std::string_view::npos) {
      script.warnings.push_back(
          script.name + ":" + std::to_string(line_number) +
          ": the recording's last line was cut short, so it is left out: " + quoted(line));
      break;
    }
    if (line.ends_with('\r')) line.remove_suffix(1);

    std::vector<std::string_view> words = split_words(line);
    if (!words.empty()) drop_comment(words);
    if (words.empty()) continue;
    LineResult result = parse_line(words, script);
    if (!result.command) throw ScriptError(script.name, line_number, result.error);
    result.command->line = static_cast<std::uint32_t>(line_number);
    if (result.command->kind == ScriptCommand::Kind::Wait ||
        result.command->kind == ScriptCommand::Kind::WaitMoments) {
      // Each wait is at most kMostWait, so the sum cannot overflow before
      // it goes over.
      waited += result.command->count;
      if (waited > kMostWaitInAll) {
        throw ScriptError(script.name, line_number,
                          "the script's waits add up to more than " +
                              std::to_string(kMostWaitInAll) +
                              " key polls and moments here (no match needs more)");
      }
    }
    script.commands.push_back(*result.command);
  }
  script.commands.shrink_to_fit();
  return script;
}

std::string format_command(const ScriptCommand& command, std::string_view file) {
  switch (command.kind) {
    case ScriptCommand::Kind::Key:
      return "key " + spelling_of(command.keystroke);
    case ScriptCommand::Kind::Break:
      return "key Break";
    case ScriptCommand::Kind::Wait:
      return "wait " + std::to_string(command.count);
    case ScriptCommand::Kind::WaitMoments:
      return "wait " + std::to_string(command.count) + " moments";
    case ScriptCommand::Kind::Idle:
      return "idle";
    case ScriptCommand::Kind::Shot:
      return "shot " + std::string(file);
    case ScriptCommand::Kind::Dump:
      return "dump " + std::string(file);
    case ScriptCommand::Kind::End:
      return "end";
  }
  return {};
}

}  // namespace hosts::common
