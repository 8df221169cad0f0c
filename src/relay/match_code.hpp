// Match codes: the name under which a relay keeps one match. A code is 40
// random bits from the operating system's CSPRNG, written as 8 characters of
// an alphabet with no look-alikes (no I, O, 0 or 1), shown as "ABCD-EFGH" and
// read back in any case, with or without the dash. Nothing here knows of
// the game or the network.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace relay {

inline constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr int kCodeCharacters = 8;
inline constexpr int kCodeBits = 40;

// A code as its 40 bits (the upper 24 bits are always zero).
struct MatchCode {
  std::uint64_t bits = 0;
  bool operator==(const MatchCode&) const = default;
};

// A fresh code from getrandom(); throws std::system_error when the
// operating system gives no random bytes.
MatchCode random_match_code();

// "ABCD-EFGH".
std::string shown(MatchCode code);

// What a person typed: 8 characters of the alphabet in any case, with or
// without one dash in the middle, surrounding blanks ignored. Nothing for
// anything else.
std::optional<MatchCode> read_match_code(std::string_view typed);

}  // namespace relay
