// Word wrapping at blanks.
#include "hosts/common/word_wrap.hpp"

namespace hosts::common {

// Fills one line greedily, word by word, and moves it to the result once the next word no longer
// fits.
std::vector<std::string> wrap_words(std::string_view text, std::size_t columns,
                                    std::size_t later_indent) {
  std::vector<std::string> lines;
  std::string line;
  bool line_has_words = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t blank = text.find(' ', at);
    const std::string_view word =
        text.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
    at = blank == std::string_view::npos ? text.size() : blank + 1;
    if (word.empty()) continue;
    // The 1 is the joining blank: in 10 columns, 5 + 1 + 4 fits and 5 + 1 + 5 breaks. A line
    // without words takes any word, so an overlong one leaves no empty line before it.
    if (line_has_words && line.size() + 1 + word.size() > columns) {
      lines.push_back(line);
      line.assign(later_indent, ' ');
      line_has_words = false;
    }
    if (line_has_words) line += ' ';
    line += word;
    line_has_words = true;
  }
  if (line_has_words) lines.push_back(line);
  return lines;
}

}  // namespace hosts::common
