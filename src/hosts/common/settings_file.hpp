// The settings file's text: a short INI-style document of `[section]`
// headers and `name = value` lines, with `#` or `;` comments. Reading keeps
// every line, so that writing a value back changes that one line and leaves
// the player's comments, order and unknown lines as they were. A line that
// is neither is reported (by its line number) and otherwise ignored: a
// settings file never stops the game.
//
// Pure text in, text out; reading and writing the file itself is the
// caller's (write_file_atomically writes it whole or not at all).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hosts::common {

struct SettingsLineProblem {
  int line = 0;  // 1-based
  std::string message;
  bool operator==(const SettingsLineProblem&) const = default;
};

class SettingsDocument {
 public:
  // One `name = value` line. Section and name are lower case (they match
  // whatever case the file spells them in); the value is as written, with
  // the blanks around it trimmed.
  struct Entry {
    std::string section;  // "" before the first header
    std::string name;
    std::string value;
    int line = 0;
    bool operator==(const Entry&) const = default;
  };

  SettingsDocument() = default;
  // Reads `text`; each line that is not blank, a comment, a header or an
  // entry goes into `problems` and is kept as it stands.
  static SettingsDocument parse(std::string_view text, std::vector<SettingsLineProblem>& problems);

  // The entries in file order.
  std::vector<Entry> entries() const;
  // The value of the last entry of `name` in `section`, if any.
  std::optional<std::string> value(std::string_view section, std::string_view name) const;

  // Sets `name` in `section` to `value`: rewrites the last such entry, or
  // adds one at the end of the section (adding the section at the end of the
  // document when it has none). Earlier duplicates go, so the file says it
  // once. A rewritten line keeps the name as the file spelled it.
  void set(std::string_view section, std::string_view name, std::string_view value);
  // Removes every entry of `name` in `section`.
  void remove(std::string_view section, std::string_view name);

  // The document as text, one line each, every line ending in "\n".
  std::string text() const;

 private:
  struct Line {
    enum class Kind { Other, Header, Entry };
    Kind kind = Kind::Other;
    std::string text;          // as written (Other), or as it will be written
    std::string section;       // the section the line stands in (its own, for a header)
    std::string name;          // Entry only, lower case
    std::string spelled_name;  // Entry only, as the file (or the caller) spells it
    std::string value;         // Entry only
  };

  std::vector<Line> lines_;
};

}  // namespace hosts::common
