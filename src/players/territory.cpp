// Searches on the coarse grid, a whole row of cells at a time (grid_rows.hpp).
#include "players/territory.hpp"

#include <algorithm>
#include <cstring>

namespace players {

namespace {

constexpr int kNeighbours[4] = {-1, 1, -kPaddedColumns, kPaddedColumns};

int column_of(int x) {
  return x < 0 ? 0 : (x >= kScreenWidth ? kGridColumns - 1 : x / kCellPixels);
}
int row_of(int y) {
  return y < 0 ? 0 : (y >= kScreenHeight ? kGridRows - 1 : y / kCellPixels);
}

// The cells of a row with at most one open side, from the open cells of the
// row and of the rows above and below.
RowBits pockets(RowBits above, RowBits row, RowBits below) {
  const RowBits left = row << 1;  // a cell's left neighbour, on the cell's bit
  const RowBits right = row >> 1;
  const RowBits two_or_more = (above & below) | ((above | below) & (left | right)) | (left & right);
  return ~two_or_more;
}

// The seeds spread along the runs of open cells they lie in (a seed itself
// need not be open: it spreads to the runs beside it).
RowBits along(RowBits seeds, RowBits open) {
  // Towards the high bits by a carry: adding a run's lowest seed to the run
  // clears the bits from there up and sets the closed one past its end, so
  // the bits the sum changes are the run from the seed on (others of the
  // run's seeds, where the carry meets a 1 and a 1, are put back).
  const RowBits starts = (seeds | (seeds << 1)) & open;
  const RowBits up = (((open + starts) ^ open) | starts) & open;
  // Towards the low bits by doubling the reach each time, where anything
  // lies that way at all.
  RowBits down = seeds;
  if (((down >> 1) & open & ~down) != 0) {
    RowBits open_down = open;
    for (int shift = 1; shift < 128; shift *= 2) {
      down |= open_down & (down >> shift);
      open_down &= open_down >> shift;
    }
  }
  return seeds | up | down;
}

// A word of each of two rows, and of four.
typedef std::uint64_t Pair __attribute__((vector_size(16)));
typedef std::uint64_t Quad __attribute__((vector_size(32)));

}  // namespace

TerritoryMeter::Flood TerritoryMeter::flood(const Rows& ground, Rows& reached, int& top,
                                            int& bottom, int stop_row, RowBits stop, int sweeps) {
  for (int r = top; r <= bottom; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    reached[i] = along(reached[i], ground[i]);
  }
  // A row takes what the rows beside it reach and spreads it along its
  // runs; sweeps down and up until a pair of them adds nothing.
  const auto grow = [&](int r) {
    const std::size_t i = static_cast<std::size_t>(r);
    const RowBits seeds = reached[i] | ((reached[i - 1] | reached[i + 1]) & ground[i]);
    if (seeds == reached[i]) return false;
    reached[i] = along(seeds, ground[i]);
    top = std::min(top, r);
    bottom = std::max(bottom, r);
    return true;
  };
  if ((reached[static_cast<std::size_t>(stop_row)] & stop) != 0) return Flood::kFound;
  for (bool grew = true; grew; --sweeps) {
    if (sweeps == 0) return Flood::kCut;
    grew = false;
    for (int r = std::max(1, top - 1); r <= std::min(kGridRows, bottom + 1); ++r) {
      if (grow(r)) {
        grew = true;
        if (r == stop_row && (reached[static_cast<std::size_t>(r)] & stop) != 0) {
          return Flood::kFound;
        }
      }
    }
    for (int r = std::min(kGridRows, bottom + 1); r >= std::max(1, top - 1); --r) {
      if (grow(r)) {
        grew = true;
        if (r == stop_row && (reached[static_cast<std::size_t>(r)] & stop) != 0) {
          return Flood::kFound;
        }
      }
    }
  }
  return Flood::kWhole;
}

// Four rows at a time, in whatever vector registers the processor has: on
// x86-64 a copy for processors with AVX2 is built beside the plain one and
// chosen at start-up (the same arithmetic, the same answers).
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void TerritoryMeter::advance(int p, bool ties) {
  const Plane& old = fronts_[p][current_[p]];
  Plane& fresh = fronts_[p][1 - current_[p]];
  Plane& mine = owned_[p];
  Plane& theirs = owned_[1 - p];
  Plane& their_front = fronts_[1 - p][current_[1 - p]];
  // The rows beside the front's, four at a time; the rows beyond them stay
  // empty (a group may run past `to`, where nothing is beside the front
  // either). No function takes or gives a group of four, so that none has
  // a calling convention that depends on the processor.
  const int from = std::max(1, top_[p] - 1);
  const int to = std::min(kGridRows, bottom_[p] + 1);
  constexpr std::size_t kBytes = sizeof(Quad);
  Quad tied = {0, 0, 0, 0};
  for (int r = from; r <= to; r += 4) {
    const std::size_t i = static_cast<std::size_t>(r);
    Quad old_lo, old_hi, above_lo, above_hi, below_lo, below_hi;
    std::memcpy(&old_lo, &old.lo[i], kBytes);
    std::memcpy(&old_hi, &old.hi[i], kBytes);
    std::memcpy(&above_lo, &old.lo[i - 1], kBytes);
    std::memcpy(&above_hi, &old.hi[i - 1], kBytes);
    std::memcpy(&below_lo, &old.lo[i + 1], kBytes);
    std::memcpy(&below_hi, &old.hi[i + 1], kBytes);
    // Beside, above and below; bit 63 of the low word and bit 0 of the
    // high word are neighbours.
    const Quad next_lo = (old_lo << 1) | (old_lo >> 1) | (old_hi << 63) | above_lo | below_lo;
    const Quad next_hi = (old_hi << 1) | (old_hi >> 1) | (old_lo >> 63) | above_hi | below_hi;
    if (ties) {
      // Only noted here; rare, so put right below.
      Quad their_front_lo, their_front_hi;
      std::memcpy(&their_front_lo, &their_front.lo[i], kBytes);
      std::memcpy(&their_front_hi, &their_front.hi[i], kBytes);
      tied |= (next_lo & their_front_lo) | (next_hi & their_front_hi);
    }
    Quad open_lo, open_hi;
    std::memcpy(&open_lo, &unclaimed_.lo[i], kBytes);
    std::memcpy(&open_hi, &unclaimed_.hi[i], kBytes);
    const Quad fresh_lo = next_lo & open_lo;
    const Quad fresh_hi = next_hi & open_hi;
    open_lo ^= fresh_lo;
    open_hi ^= fresh_hi;
    std::memcpy(&unclaimed_.lo[i], &open_lo, kBytes);
    std::memcpy(&unclaimed_.hi[i], &open_hi, kBytes);
    std::memcpy(&fresh.lo[i], &fresh_lo, kBytes);
    std::memcpy(&fresh.hi[i], &fresh_hi, kBytes);
    if (p == 0) {
      // Player 2's cells are the claimed ones that are neither player 1's
      // nor tied (count_and_clear).
      Quad mine_lo, mine_hi;
      std::memcpy(&mine_lo, &mine.lo[i], kBytes);
      std::memcpy(&mine_hi, &mine.hi[i], kBytes);
      mine_lo |= fresh_lo;
      mine_hi |= fresh_hi;
      std::memcpy(&mine.lo[i], &mine_lo, kBytes);
      std::memcpy(&mine.hi[i], &mine_hi, kBytes);
    }
  }
  if ((tied[0] | tied[1] | tied[2] | tied[3]) != 0) {
    // The cells player 2 reaches among player 1's newest are nobody's:
    // out of player 1's front and cells. Player 2's own level is as it
    // was, as none of them was open.
    tied_ = true;
    for (int r = from; r <= to; r += 4) {
      const std::size_t i = static_cast<std::size_t>(r);
      Quad old_lo, old_hi, above_lo, above_hi, below_lo, below_hi;
      std::memcpy(&old_lo, &old.lo[i], kBytes);
      std::memcpy(&old_hi, &old.hi[i], kBytes);
      std::memcpy(&above_lo, &old.lo[i - 1], kBytes);
      std::memcpy(&above_hi, &old.hi[i - 1], kBytes);
      std::memcpy(&below_lo, &old.lo[i + 1], kBytes);
      std::memcpy(&below_hi, &old.hi[i + 1], kBytes);
      const Quad next_lo = (old_lo << 1) | (old_lo >> 1) | (old_hi << 63) | above_lo | below_lo;
      const Quad next_hi = (old_hi << 1) | (old_hi >> 1) | (old_lo >> 63) | above_hi | below_hi;
      Quad front_lo, front_hi, their_lo, their_hi, nobody_lo, nobody_hi;
      std::memcpy(&front_lo, &their_front.lo[i], kBytes);
      std::memcpy(&front_hi, &their_front.hi[i], kBytes);
      std::memcpy(&their_lo, &theirs.lo[i], kBytes);
      std::memcpy(&their_hi, &theirs.hi[i], kBytes);
      std::memcpy(&nobody_lo, &tied_cells_.lo[i], kBytes);
      std::memcpy(&nobody_hi, &tied_cells_.hi[i], kBytes);
      const Quad tied_lo = next_lo & front_lo;
      const Quad tied_hi = next_hi & front_hi;
      front_lo &= ~tied_lo;
      front_hi &= ~tied_hi;
      their_lo &= ~tied_lo;
      their_hi &= ~tied_hi;
      nobody_lo |= tied_lo;
      nobody_hi |= tied_hi;
      std::memcpy(&their_front.lo[i], &front_lo, kBytes);
      std::memcpy(&their_front.hi[i], &front_hi, kBytes);
      std::memcpy(&theirs.lo[i], &their_lo, kBytes);
      std::memcpy(&theirs.hi[i], &their_hi, kBytes);
      std::memcpy(&tied_cells_.lo[i], &nobody_lo, kBytes);
      std::memcpy(&tied_cells_.hi[i], &nobody_hi, kBytes);
    }
  }
  // The old front is cleared for the level after next.
  Plane& cleared = fronts_[p][current_[p]];
  const Quad zero = {0, 0, 0, 0};
  for (int r = top_[p]; r <= bottom_[p]; r += 4) {
    std::memcpy(&cleared.lo[static_cast<std::size_t>(r)], &zero, kBytes);
    std::memcpy(&cleared.hi[static_cast<std::size_t>(r)], &zero, kBytes);
  }
  current_[p] = 1 - current_[p];
  const auto empty = [&](int r) {
    return (fresh.lo[static_cast<std::size_t>(r)] | fresh.hi[static_cast<std::size_t>(r)]) == 0;
  };
  int top = from;
  while (top <= to && empty(top)) ++top;
  int bottom = to;
  while (bottom > top && empty(bottom)) --bottom;
  top_[p] = top;
  bottom_[p] = top <= to ? bottom : -1;
}

void TerritoryMeter::count_and_clear(Rows& owned, int top, int bottom, int& cells,
                                     int& pocket_cells) {
  for (int r = top; r <= bottom; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    // Reached through its one open side: a pocket to end in, not to pass.
    cells += cells_in(owned[i]);
    pocket_cells += cells_in(owned[i] & pockets(ground_[i - 1], ground_[i], ground_[i + 1]));
    owned[i] = 0;
  }
}

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void TerritoryMeter::advance_both() {
  Plane& old0 = fronts_[0][current_[0]];
  Plane& old1 = fronts_[1][current_[1]];
  Plane& fresh0 = fronts_[0][1 - current_[0]];
  Plane& fresh1 = fronts_[1][1 - current_[1]];
  Plane& mine = owned_[0];
  const int from = std::max(1, std::min(top_[0], top_[1]) - 1);
  const int to = std::min(kGridRows, std::max(bottom_[0], bottom_[1]) + 1);
  constexpr std::size_t kBytes = sizeof(Quad);
  const Quad zero = {0, 0, 0, 0};
  Quad tied_anywhere = zero;
  int r = from;
  for (; r <= to; r += 4) {
    const std::size_t i = static_cast<std::size_t>(r);
    // The cells beside each front, as in advance().
    const auto beside_front = [&](const Plane& old, Quad& next_lo, Quad& next_hi) {
      Quad old_lo, old_hi, above_lo, above_hi, below_lo, below_hi;
      std::memcpy(&old_lo, &old.lo[i], kBytes);
      std::memcpy(&old_hi, &old.hi[i], kBytes);
      std::memcpy(&above_lo, &old.lo[i - 1], kBytes);
      std::memcpy(&above_hi, &old.hi[i - 1], kBytes);
      std::memcpy(&below_lo, &old.lo[i + 1], kBytes);
      std::memcpy(&below_hi, &old.hi[i + 1], kBytes);
      next_lo = (old_lo << 1) | (old_lo >> 1) | (old_hi << 63) | above_lo | below_lo;
      next_hi = (old_hi << 1) | (old_hi >> 1) | (old_lo >> 63) | above_hi | below_hi;
    };
    Quad next0_lo, next0_hi, next1_lo, next1_hi;
    beside_front(old0, next0_lo, next0_hi);
    beside_front(old1, next1_lo, next1_hi);
    // The old fronts' rows above this group are read no more.
    std::memcpy(&old0.lo[i - 1], &zero, kBytes);
    std::memcpy(&old0.hi[i - 1], &zero, kBytes);
    std::memcpy(&old1.lo[i - 1], &zero, kBytes);
    std::memcpy(&old1.hi[i - 1], &zero, kBytes);
    Quad open_lo, open_hi, mine_lo, mine_hi, nobody_lo, nobody_hi;
    std::memcpy(&open_lo, &unclaimed_.lo[i], kBytes);
    std::memcpy(&open_hi, &unclaimed_.hi[i], kBytes);
    std::memcpy(&mine_lo, &mine.lo[i], kBytes);
    std::memcpy(&mine_hi, &mine.hi[i], kBytes);
    std::memcpy(&nobody_lo, &tied_cells_.lo[i], kBytes);
    std::memcpy(&nobody_hi, &tied_cells_.hi[i], kBytes);
    // Player 1 first; the cells player 2 then reaches among its new ones
    // are nobody's.
    Quad fresh0_lo = next0_lo & open_lo;
    Quad fresh0_hi = next0_hi & open_hi;
    open_lo ^= fresh0_lo;
    open_hi ^= fresh0_hi;
    const Quad tied_lo = next1_lo & fresh0_lo;
    const Quad tied_hi = next1_hi & fresh0_hi;
    fresh0_lo ^= tied_lo;
    fresh0_hi ^= tied_hi;
    const Quad fresh1_lo = next1_lo & open_lo;
    const Quad fresh1_hi = next1_hi & open_hi;
    open_lo ^= fresh1_lo;
    open_hi ^= fresh1_hi;
    mine_lo |= fresh0_lo;
    mine_hi |= fresh0_hi;
    nobody_lo |= tied_lo;
    nobody_hi |= tied_hi;
    tied_anywhere |= tied_lo | tied_hi;
    std::memcpy(&unclaimed_.lo[i], &open_lo, kBytes);
    std::memcpy(&unclaimed_.hi[i], &open_hi, kBytes);
    std::memcpy(&mine.lo[i], &mine_lo, kBytes);
    std::memcpy(&mine.hi[i], &mine_hi, kBytes);
    std::memcpy(&tied_cells_.lo[i], &nobody_lo, kBytes);
    std::memcpy(&tied_cells_.hi[i], &nobody_hi, kBytes);
    std::memcpy(&fresh0.lo[i], &fresh0_lo, kBytes);
    std::memcpy(&fresh0.hi[i], &fresh0_hi, kBytes);
    std::memcpy(&fresh1.lo[i], &fresh1_lo, kBytes);
    std::memcpy(&fresh1.hi[i], &fresh1_hi, kBytes);
  }
  // The last old row the groups left (r - 1 is one past them).
  const std::size_t last = static_cast<std::size_t>(r - 1);
  old0.lo[last] = old0.hi[last] = old1.lo[last] = old1.hi[last] = 0;
  if ((tied_anywhere[0] | tied_anywhere[1] | tied_anywhere[2] | tied_anywhere[3]) != 0) {
    tied_ = true;
  }
  for (int p = 0; p < 2; ++p) {
    current_[p] = 1 - current_[p];
    const Plane& fresh = fronts_[p][current_[p]];
    const auto empty = [&](int row) {
      return (fresh.lo[static_cast<std::size_t>(row)] | fresh.hi[static_cast<std::size_t>(row)]) ==
             0;
    };
    int top = from;
    while (top <= to && empty(top)) ++top;
    int bottom = to;
    while (bottom > top && empty(bottom)) --bottom;
    top_[p] = top;
    bottom_[p] = top <= to ? bottom : -1;
  }
}

bool TerritoryMeter::count_and_clear(int top, int bottom, Territory& result) {
  // Both words of a row counted at once, the counts summed in their lanes.
  const auto count = [](Pair x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    x += x >> 8;
    x += x >> 16;
    x += x >> 32;
    return x & 0xffu;
  };
  Pair all[2] = {{0, 0}, {0, 0}};
  Pair in_pockets[2] = {{0, 0}, {0, 0}};
  Pair touching = {0, 0};
  Plane& first = owned_[0];
  // Player 2's cells: claimed (on the ground, no longer open), not player
  // 1's and not tied.
  const auto claimed_by_second = [&](std::size_t i) {
    const Pair ground = {static_cast<std::uint64_t>(ground_[i]),
                         static_cast<std::uint64_t>(ground_[i] >> 64)};
    const Pair open = {unclaimed_.lo[i], unclaimed_.hi[i]};
    const Pair others = {first.lo[i] | tied_cells_.lo[i], first.hi[i] | tied_cells_.hi[i]};
    return ground & ~open & ~others;
  };
  for (int r = top; r <= bottom; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    const RowBits pocket = pockets(ground_[i - 1], ground_[i], ground_[i + 1]);
    const Pair pocket_row = {static_cast<std::uint64_t>(pocket),
                             static_cast<std::uint64_t>(pocket >> 64)};
    const Pair row0 = {first.lo[i], first.hi[i]};
    const Pair row1 = claimed_by_second(i);
    const Pair below0 = {first.lo[i + 1], first.hi[i + 1]};
    const Pair below1 = claimed_by_second(i + 1);
    // A cell of one beside a cell of the other, in the row or below it
    // (bit 63 of the low word and bit 0 of the high word are neighbours).
    const Pair carried = {row0[1] << 63, row0[0] >> 63};
    touching |= (((row0 << 1) | (row0 >> 1) | carried | below0) & row1) | (row0 & below1);
    all[0] += count(row0);
    all[1] += count(row1);
    in_pockets[0] += count(row0 & pocket_row);
    in_pockets[1] += count(row1 & pocket_row);
  }
  // Cleared once counted: row i + 1 was needed for row i.
  for (int r = top; r <= bottom; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    first.lo[i] = first.hi[i] = 0;
    tied_cells_.lo[i] = tied_cells_.hi[i] = 0;
  }
  for (int p = 0; p < 2; ++p) {
    result.owned[p] += static_cast<int>(all[p][0] + all[p][1]);
    result.dead_ends[p] += static_cast<int>(in_pockets[p][0] + in_pockets[p][1]);
  }
  return (touching[0] | touching[1]) != 0;
}

Territory TerritoryMeter::measure(const Board& board, const std::array<ModelCycle, 2>& cycles) {
  Territory result;
  int head_row[2];
  RowBits head_bit[2];
  for (std::size_t p = 0; p < 2; ++p) {
    head_row[p] = row_of(cycles[p].y) + 1;
    head_bit[p] = column_bit(column_of(cycles[p].x));
  }
  if (head_row[0] == head_row[1] && head_bit[0] == head_bit[1]) {
    // Both start on one cell: it is counted player 1's, and it is a tie, so
    // neither search gets any further.
    result.owned[0] = result.reach[0] = 1;
    result.separated = false;
    return result;
  }
  // The head's own cell is where a search starts even though the head's
  // own stamp usually covers its centre.
  const Rows& open = board.open_rows();
  ground_ = open;
  for (std::size_t p = 0; p < 2; ++p) {
    ground_[static_cast<std::size_t>(head_row[p])] |= head_bit[p];
  }
  // Walled apart, each search claims all the ground connected to its head,
  // in whatever order: no levels needed. Together, the searches meet (a
  // path from one head to the other runs from one's cells to the other's,
  // or to a tie, which is only made where they meet). A few sweeps of a
  // flood fill tell most positions apart; where they do not (long winding
  // lanes), the levels find out for themselves.
  bool known_to_meet = false;
  {
    Rows& piece = pieces_[0];
    int top = head_row[0];
    int bottom = head_row[0];
    piece[static_cast<std::size_t>(top)] = head_bit[0];
    const Flood first =
        flood(ground_, piece, top, bottom, head_row[1], head_bit[1], kSeparationSweeps);
    if (first == Flood::kWhole) {
      count_and_clear(piece, top, bottom, result.owned[0], result.dead_ends[0]);
      Rows& other = pieces_[1];
      top = bottom = head_row[1];
      other[static_cast<std::size_t>(top)] = head_bit[1];
      flood(ground_, other, top, bottom, 0, 0, kAllSweeps);
      count_and_clear(other, top, bottom, result.owned[1], result.dead_ends[1]);
      result.reach[0] = result.owned[0];
      result.reach[1] = result.owned[1];
      return result;
    }
    known_to_meet = first == Flood::kFound;
    for (int r = top; r <= bottom; ++r) piece[static_cast<std::size_t>(r)] = 0;
  }
  for (std::size_t r = 0; r < open.size(); ++r) {
    unclaimed_.lo[r] = static_cast<std::uint64_t>(open[r]);
    unclaimed_.hi[r] = static_cast<std::uint64_t>(open[r] >> 64);
  }
  int touched_top = kRows;
  int touched_bottom = -1;
  for (std::size_t p = 0; p < 2; ++p) {
    const std::size_t r = static_cast<std::size_t>(head_row[p]);
    const std::uint64_t lo = static_cast<std::uint64_t>(head_bit[p]);
    const std::uint64_t hi = static_cast<std::uint64_t>(head_bit[p] >> 64);
    unclaimed_.lo[r] &= ~lo;
    unclaimed_.hi[r] &= ~hi;
    if (p == 0) {
      owned_[p].lo[r] = lo;
      owned_[p].hi[r] = hi;
    }
    Plane& front = fronts_[p][current_[p]];
    front.lo[r] = lo;
    front.hi[r] = hi;
    top_[p] = bottom_[p] = head_row[p];
  }
  tied_ = false;
  // Each front is one level of its search. Arrival time of level n:
  // n * 6 / speed, in sixths of a step for a cell of 3 pixels.
  int level[2] = {0, 0};
  const int pace[2] = {6 / cycles[0].speed, 6 / cycles[1].speed};
  for (;;) {
    const bool live[2] = {top_[0] <= bottom_[0], top_[1] <= bottom_[1]};
    if (!live[0] || !live[1]) {
      // With one search over, the other claims everything open that its
      // front leads to, level by level or all at once.
      if (live[0] || live[1]) {
        const int p = live[0] ? 0 : 1;
        claim_the_rest(p);
        touched_top = std::min(touched_top, std::max(1, top_[p] - 1));
        touched_bottom = std::max(touched_bottom, std::min(kGridRows, bottom_[p] + 1));
        top_[p] = 0;
        bottom_[p] = -1;
      }
      break;
    }
    for (int p = 0; p < 2; ++p) {
      touched_top = std::min(touched_top, std::max(1, top_[p] - 1));
      touched_bottom = std::max(touched_bottom, std::min(kGridRows, bottom_[p] + 1));
    }
    const int next_time[2] = {(level[0] + 1) * pace[0], (level[1] + 1) * pace[1]};
    const bool moves[2] = {next_time[0] <= next_time[1], next_time[1] <= next_time[0]};
    // Both at once in one pass over their rows, where their rows overlap.
    const int rows_of_both = std::max(bottom_[0], bottom_[1]) - std::min(top_[0], top_[1]) + 1;
    const int rows_of_each = bottom_[0] - top_[0] + 1 + bottom_[1] - top_[1] + 1;
    if (moves[0] && moves[1] && rows_of_both * 3 <= rows_of_each * 2) {
      advance_both();
    } else {
      if (moves[0]) advance(0, false);
      if (moves[1]) advance(1, moves[0]);
    }
    for (int p = 0; p < 2; ++p) level[p] += moves[p] ? 1 : 0;
  }
  const bool touching = count_and_clear(touched_top, touched_bottom, result);
  result.separated = !known_to_meet && !tied_ && !touching;
  result.reach[0] = result.owned[0];
  result.reach[1] = result.owned[1];
  return result;
}

void TerritoryMeter::claim_the_rest(int p) {
  // The open ground as rows, the front's cells in it, filled from the front.
  Rows& ground = pieces_[1];
  Rows& reached = pieces_[0];
  Plane& front = fronts_[p][current_[p]];
  for (int r = 1; r <= kGridRows; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    const RowBits open = unclaimed_.lo[i] | (static_cast<RowBits>(unclaimed_.hi[i]) << 64);
    const RowBits cells = front.lo[i] | (static_cast<RowBits>(front.hi[i]) << 64);
    ground[i] = open | cells;
    reached[i] = cells;
    front.lo[i] = front.hi[i] = 0;
  }
  int top = top_[p];
  int bottom = bottom_[p];
  flood(ground, reached, top, bottom, 0, 0, kAllSweeps);
  Plane& mine = owned_[p];
  for (int r = top; r <= bottom; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    const std::uint64_t lo = static_cast<std::uint64_t>(reached[i]);
    const std::uint64_t hi = static_cast<std::uint64_t>(reached[i] >> 64);
    if (p == 0) {
      mine.lo[i] |= lo;
      mine.hi[i] |= hi;
    }
    unclaimed_.lo[i] &= ~lo;
    unclaimed_.hi[i] &= ~hi;
  }
  for (int r = 1; r <= kGridRows; ++r) {
    ground[static_cast<std::size_t>(r)] = 0;
    reached[static_cast<std::size_t>(r)] = 0;
  }
  top_[p] = top;
  bottom_[p] = bottom;
}

int TerritoryMeter::reach_of(const Board& board, const ModelCycle& cycle) {
  // The head's cell is reached, and leads on, even when its own stamp
  // covers it: a seed spreads to the open cells beside it whatever it lies on.
  Rows& reached = pieces_[0];
  int top = row_of(cycle.y) + 1;
  int bottom = top;
  reached[static_cast<std::size_t>(top)] = column_bit(column_of(cycle.x));
  flood(board.open_rows(), reached, top, bottom, 0, 0, kAllSweeps);
  int cells = 0;
  for (int r = top; r <= bottom; ++r) {
    cells += cells_in(reached[static_cast<std::size_t>(r)]);
    reached[static_cast<std::size_t>(r)] = 0;
  }
  return cells;
}

int open_neighbours(const Board& board, const ModelCycle& cycle) {
  const std::uint8_t* open = board.open_cells().data();
  const int cell = cell_of(cycle.x, cycle.y);
  int count = 0;
  for (const int step : kNeighbours) count += open[cell + step];
  return count;
}

}  // namespace players
