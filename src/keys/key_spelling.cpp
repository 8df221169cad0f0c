// Key spellings: the names, and the code:N / ext:N forms for the rest.
#include "keys/key_spelling.hpp"

#include <array>
#include <charconv>
#include <cstdint>

namespace keys {

namespace {

struct NamedKey {
  std::string_view name;
  services::Keystroke keystroke;
};

// Control keys give a character code; the keypad cursor keys (NumLock off)
// and the function keys give code 0 and their PC scan code.
constexpr std::array<NamedKey, 25> kNamedKeys{{
    {"Space", {32, 0}}, {"Enter", {13, 0}}, {"Esc", {27, 0}},   {"Backspace", {8, 0}},
    {"Tab", {9, 0}},    {"F1", {0, 59}},    {"F2", {0, 60}},    {"F3", {0, 61}},
    {"F4", {0, 62}},    {"F5", {0, 63}},    {"F6", {0, 64}},    {"F7", {0, 65}},
    {"F8", {0, 66}},    {"F9", {0, 67}},    {"F10", {0, 68}},   {"Up", {0, 72}},
    {"Down", {0, 80}},  {"Left", {0, 75}},  {"Right", {0, 77}}, {"Home", {0, 71}},
    {"End", {0, 79}},   {"PgUp", {0, 73}},  {"PgDn", {0, 81}},  {"Ins", {0, 82}},
    {"Del", {0, 83}},
}};

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_printable_non_blank(unsigned char c) {
  return c > 32 && c < 127;
}

// A plain decimal number (digits only) no larger than `most`.
std::optional<std::uint64_t> parse_small_number(std::string_view text, std::uint64_t most) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > most) return std::nullopt;
  return value;
}

}  // namespace

std::optional<services::Keystroke> keystroke_from_spelling(std::string_view spelling) {
  if (spelling.size() == 1 && is_printable_non_blank(static_cast<unsigned char>(spelling[0]))) {
    return services::Keystroke::character(static_cast<std::uint8_t>(spelling[0]));
  }
  for (const NamedKey& named : kNamedKeys) {
    if (same_ignoring_case(spelling, named.name)) return named.keystroke;
  }
  if (spelling.starts_with("code:")) {
    // Code 0 would be half of an extended key; ext:N says that plainly.
    const auto code = parse_small_number(spelling.substr(5), 255);
    if (code && *code >= 1) return services::Keystroke::character(static_cast<std::uint8_t>(*code));
    return std::nullopt;
  }
  if (spelling.starts_with("ext:")) {
    const auto scan = parse_small_number(spelling.substr(4), 255);
    if (scan) return services::Keystroke::extended(static_cast<std::uint8_t>(*scan));
    return std::nullopt;
  }
  return std::nullopt;
}

std::string spelling_of(services::Keystroke keystroke) {
  if (keystroke.code != 0 && is_printable_non_blank(keystroke.code)) {
    return std::string(1, static_cast<char>(keystroke.code));
  }
  // The scan code of an ordinary key is not part of its key string, so it
  // plays no part in the spelling either.
  const services::Keystroke meaning =
      keystroke.code != 0 ? services::Keystroke::character(keystroke.code) : keystroke;
  for (const NamedKey& named : kNamedKeys) {
    if (named.keystroke == meaning) return std::string(named.name);
  }
  if (keystroke.code != 0) return "code:" + std::to_string(keystroke.code);
  return "ext:" + std::to_string(keystroke.scan);
}

}  // namespace keys
