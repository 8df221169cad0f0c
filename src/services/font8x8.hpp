// The 8x8 character font, drawn for this game in the style of the PC's
// code page 437 font. Row 0 is the top; bit 7 of a row is the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace services {

using Glyph = std::array<std::uint8_t, 8>;

// The glyph for character code 0..255. Codes without a drawing of their own
// (outside printable ASCII) show as a blank cell.
const Glyph& glyph_for(unsigned char code);

}  // namespace services
