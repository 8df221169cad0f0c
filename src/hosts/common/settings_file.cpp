// INI-style lines: headers, entries, comments, and what is kept as it stands.
#include "hosts/common/settings_file.hpp"

#include <algorithm>
#include <cctype>

#include "hosts/common/message_text.hpp"

namespace hosts::common {

namespace {

// Counts '\r' as blank, so CRLF files parse like LF ones. The result is a view into the caller's
// characters and copies nothing.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string result(text);
  // std::tolower is undefined for negative values other than EOF, hence the cast through unsigned
  // char for bytes above 127.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Names of sections and settings: letters, digits, '-', '_' and '.'.
bool is_name(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
  });
}

// Fixes the spacing to one blank on each side of '=', so an entry that set rewrites loses its
// indentation and alignment.
std::string entry_text(std::string_view name, std::string_view value) {
  return std::string(name) + " = " + std::string(value);
}

}  // namespace

// Cuts the text at each '\n' and stores exactly one Line per input line, malformed ones included.
// That is what lets entries derive line numbers from positions and text give the lines back.
SettingsDocument SettingsDocument::parse(std::string_view text,
                                         std::vector<SettingsLineProblem>& problems) {
  SettingsDocument document;
  std::string section;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // Without a final '\n' the rest of the text is the last line; with one, no extra empty line
    // follows it, so "a=1\n" gives one line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    Line line;
    line.text = std::string(raw.ends_with('\r') ? raw.substr(0, raw.size() - 1) : raw);
    const std::string_view content = trimmed(raw);
    // Only a leading '#' or ';' makes a comment: in "a = 1 # x" the value is "1 # x".
    if (content.empty() || content.front() == '#' || content.front() == ';') {
      line.section = section;
    } else if (content.front() == '[') {
      const std::string_view name =
          content.back() == ']' ? trimmed(content.substr(1, content.size() - 2)) : "";
      if (is_name(name)) {
        section = lower(name);
        line.kind = Line::Kind::Header;
      } else {
        // The line stays Other and the current section does not change, so entries below it still
        // belong to the section before.
        problems.push_back({number, "a section header is [name]"});
      }
      line.section = section;
    } else if (const std::size_t equals = content.find('='); equals != std::string_view::npos) {
      // Splits at the first '=', so "a = b=c" gives name "a" and value "b=c".
      const std::string_view name = trimmed(content.substr(0, equals));
      if (is_name(name)) {
        line.kind = Line::Kind::Entry;
        line.name = lower(name);
        line.spelled_name = std::string(name);
        line.value = std::string(trimmed(content.substr(equals + 1)));
      } else {
        problems.push_back({number, common::quoted(name) + " is not a setting's name"});
      }
      line.section = section;
    } else {
      problems.push_back({number, "expected 'name = value' or '[section]'"});
      line.section = section;
    }
    document.lines_.push_back(std::move(line));
  }
  return document;
}

std::vector<SettingsDocument::Entry> SettingsDocument::entries() const {
  std::vector<Entry> found;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Line::Kind::Entry) {
      found.push_back({line.section, line.name, line.value, static_cast<int>(i + 1)});
    }
  }
  return found;
}

// Searches from the end, so the last duplicate wins, the same one that set rewrites.
std::optional<std::string> SettingsDocument::value(std::string_view section,
                                                   std::string_view name) const {
  const std::string wanted_section = lower(section);
  const std::string wanted_name = lower(name);
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
    if (line->kind == Line::Kind::Entry && line->section == wanted_section &&
        line->name == wanted_name) {
      return line->value;
    }
  }
  return std::nullopt;
}

void SettingsDocument::set(std::string_view section, std::string_view name,
                           std::string_view value) {
  const std::string wanted_section = lower(section);
  const std::string wanted_name = lower(name);
  auto matches = [&](const Line& line) {
    return line.kind == Line::Kind::Entry && line.section == wanted_section &&
           line.name == wanted_name;
  };
  const auto last = std::find_if(lines_.rbegin(), lines_.rend(), matches);
  if (last != lines_.rend()) {
    last->value = std::string(value);
    last->text = entry_text(last->spelled_name, value);
    // base() points one past the element a reverse iterator names: for a match at index 3 it
    // stands at 4, and subtracting 1 gives 3 again.
    const std::size_t keep =
        static_cast<std::size_t>(std::distance(lines_.begin(), last.base()) - 1);
    std::vector<Line> kept;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      // The match is tested before the line is moved from, since moving may empty the strings it
      // compares.
      if (i == keep || !matches(lines_[i])) kept.push_back(std::move(lines_[i]));
    }
    lines_ = std::move(kept);
    return;
  }
  Line line;
  line.kind = Line::Kind::Entry;
  line.section = wanted_section;
  line.name = wanted_name;
  line.spelled_name = std::string(name);
  line.value = std::string(value);
  line.text = entry_text(name, value);
  // After the section's last header or entry, so trailing comments and
  // blanks stay where they are.
  auto place = lines_.end();
  // Lines before the first header have section "", which needs no header of its own.
  bool section_seen = wanted_section.empty();
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->section != wanted_section) continue;
    if (it->kind == Line::Kind::Header) section_seen = true;
    if (it->kind != Line::Kind::Other) place = std::next(it);
  }
  // Appending at the end would put a top-level entry under whichever section comes last. With no
  // header at all, the search returns the end, which is then right.
  if (wanted_section.empty() && place == lines_.end()) {
    // No top-level entry yet: before the first header.
    place = std::find_if(lines_.begin(), lines_.end(),
                         [](const Line& l) { return l.kind == Line::Kind::Header; });
  }
  if (!section_seen) {
    // Sets the new header off with one blank line, unless the document is empty or already ends in
    // a blank one.
    if (!lines_.empty() && !trimmed(lines_.back().text).empty()) lines_.push_back(Line{});
    Line header;
    header.kind = Line::Kind::Header;
    header.section = wanted_section;
    header.text = "[" + wanted_section + "]";
    lines_.push_back(std::move(header));
    // The push_back calls may reallocate and invalidate `place`, so it is taken again here.
    place = lines_.end();
  }
  lines_.insert(place, std::move(line));
}

// Drops duplicates too, but leaves the section's header and comments even when no entry remains.
void SettingsDocument::remove(std::string_view section, std::string_view name) {
  const std::string wanted_section = lower(section);
  const std::string wanted_name = lower(name);
  std::erase_if(lines_, [&](const Line& line) {
    return line.kind == Line::Kind::Entry && line.section == wanted_section &&
           line.name == wanted_name;
  });
}

// Ends every line in "\n" alone: CRLF input comes out as LF, and a missing final newline is added.
std::string SettingsDocument::text() const {
  std::string result;
  for (const Line& line : lines_) result += line.text + "\n";
  return result;
}

}  // namespace hosts::common
