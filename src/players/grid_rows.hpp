// A row of the coarse grid (step_model.hpp) as the bits of one 128-bit word,
// column c at bit c, so a search handles a whole row of cells in a few
// instructions: the cells beside every cell of a row are the row shifted one
// bit each way, the cells above and below are the rows above and below.
// Bits 107..127 are never set, so a shift never carries a cell off one edge
// of the arena and onto the other.
#pragma once

#include <cstdint>

namespace players {

__extension__ typedef unsigned __int128 RowBits;

// The bit of a column 0..106.
inline RowBits column_bit(int column) {
  return RowBits{1} << column;
}

// Bits set in a word, by adding neighbouring fields in place (the builds
// target processors without a population count instruction, where the
// compiler's own would be a library call).
inline int bits_in(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
  word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((word * 0x0101010101010101u) >> 56);
}

// Cells set in a row.
inline int cells_in(RowBits row) {
  return bits_in(static_cast<std::uint64_t>(row)) + bits_in(static_cast<std::uint64_t>(row >> 64));
}

// The cells left and right of the row's cells (the ones beyond column 106
// fall on bits that every mask of open ground leaves clear).
inline RowBits beside(RowBits row) {
  return (row << 1) | (row >> 1);
}

}  // namespace players
