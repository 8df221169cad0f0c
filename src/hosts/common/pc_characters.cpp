// Code page 437 for the characters a host keyboard types.
#include "hosts/common/pc_characters.hpp"

namespace hosts::common {

namespace {

// Code page 437 codes of the Latin-1 characters it has, from U+00A0 on (0: none).
constexpr std::uint8_t kLatin1ToCp437[96] = {
    255, 173, 155, 156, 0,   157, 0,   21,  0,   0,   166, 174, 170, 0,   0,   0,    // A0..AF
    248, 241, 253, 0,   0,   230, 20,  250, 0,   0,   167, 175, 172, 171, 0,   168,  // B0..BF
    0,   0,   0,   0,   142, 143, 146, 128, 0,   144, 0,   0,   0,   0,   0,   0,    // C0..CF
    0,   165, 0,   0,   0,   0,   153, 0,   0,   0,   0,   0,   154, 0,   0,   225,  // D0..DF
    133, 160, 131, 0,   132, 134, 145, 135, 138, 130, 136, 137, 141, 161, 140, 139,  // E0..EF
    0,   164, 149, 162, 147, 0,   148, 246, 0,   151, 163, 150, 129, 0,   0,   152,  // F0..FF
};

}  // namespace

// Codes 0x20..0x7E pass through unchanged, so control characters and 0x7F give nullopt here.
std::optional<std::uint8_t> pc_code_of(char32_t code_point) {
  if (code_point >= 0x20 && code_point <= 0x7E) return static_cast<std::uint8_t>(code_point);
  // The bounds keep the index within the table's 96 entries. U+00E9, for example, gives index
  // 0x49, the tenth entry of the E0 row, which is 130.
  if (code_point >= 0xA0 && code_point <= 0xFF) {
    const std::uint8_t code = kLatin1ToCp437[code_point - 0xA0];
    if (code != 0) return code;
  }
  return std::nullopt;
}

char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    // A continuation byte or 0xF8 and above cannot lead a sequence. The index has already moved
    // past it, so a caller's loop still advances.
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    // The byte that breaks a sequence is not consumed, so the next call reads it as a lead byte.
    // After E2 82 41 the index stands on 41.
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
    // Each continuation byte adds six low bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
    // 0xE9.
    value = (value << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return value;
}

}  // namespace hosts::common
