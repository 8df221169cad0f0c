// Match codes: 5 bits a character, the first character the highest bits.
#include "relay/match_code.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace relay {

// Draws codes and converts them to and from text, so that read_match_code() gives back the code
// that shown() wrote. getrandom() may be interrupted or return fewer bytes than asked, so the draw
// goes on until all five are there.
MatchCode random_match_code() {
  unsigned char bytes[kCodeBits / 8];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  MatchCode code;
  for (const unsigned char byte : bytes) code.bits = (code.bits << 8) | byte;
  return code;
}

std::string shown(MatchCode code) {
  std::string text;
  for (int i = kCodeCharacters - 1; i >= 0; --i) {
    // As i runs from 7 down to 0, the first character takes bits 35 to 39 and the last one bits 0
    // to 4.
    text.push_back(kCodeAlphabet[(code.bits >> (5 * i)) & 31]);
    // True once, at i = 4, just after the fourth character.
    if (i == kCodeCharacters / 2) text.push_back('-');
  }
  return text;
}

std::optional<MatchCode> read_match_code(std::string_view typed) {
  while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.remove_prefix(1);
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.remove_suffix(1);
  if (typed.size() == kCodeCharacters + 1) {
    if (typed[kCodeCharacters / 2] != '-') return std::nullopt;
  } else if (typed.size() != kCodeCharacters) {
    return std::nullopt;
  }
  MatchCode code;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (typed.size() == kCodeCharacters + 1 && i == kCodeCharacters / 2) continue;
    char c = typed[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::size_t value = kCodeAlphabet.find(c);
    // A dash is not in the alphabet, so one anywhere but the skipped middle place is refused here.
    if (value == std::string_view::npos) return std::nullopt;
    code.bits = (code.bits << 5) | value;
  }
  return code;
}

}  // namespace relay
