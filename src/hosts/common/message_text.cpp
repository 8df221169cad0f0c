// Escaping and cutting of outside text in messages.
#include "hosts/common/message_text.hpp"

namespace hosts::common {

// The limit counts bytes of the input before escaping, so the result can be up to four times as
// long, plus the dots.
std::string shown_text(std::string_view text, std::size_t most) {
  static constexpr char kHex[] = "0123456789abcdef";
  const bool cut = text.size() > most;
  if (cut) text = text.substr(0, most);
  std::string shown;
  shown.reserve(text.size() + 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Doubled so that a backslash typed in the text cannot be mistaken for the start of an escape
    // such as \x0a.
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 32 && byte < 127) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  if (cut) shown += "...";
  return shown;
}

std::string quoted(std::string_view text, std::size_t most) {
  std::string shown(1, '\'');
  shown.append(shown_text(text, most));
  shown.push_back('\'');
  return shown;
}

}  // namespace hosts::common
