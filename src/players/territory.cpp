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
// need not be open).
RowBits along(RowBits seeds, RowBits open) {
  RowBits up = seeds;
  RowBits down = seeds;
  RowBits open_up = open;
  RowBits open_down = open;
  for (int shift = 1; shift < 128; shift *= 2) {
    up |= open_up & (up << shift);
    open_up &= open_up << shift;
    down |= open_down & (down >> shift);
    open_down &= open_down >> shift;
  }
  return up | down;
}

// A word of each of two rows, and of four.
typedef std::uint64_t Pair __attribute__((vector_size(16)));
typedef std::uint64_t Quad __attribute__((vector_size(32)));

}  // namespace

bool TerritoryMeter::flood(const Rows& ground, Rows& reached, int& top, int& bottom, int stop_row,
                           RowBits stop) {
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
  if ((reached[static_cast<std::size_t>(stop_row)] & stop) != 0) return true;
  for (bool grew = true; grew;) {
    grew = false;
    for (int r = std::max(1, top - 1); r <= std::min(kGridRows, bottom + 1); ++r) {
      if (grow(r)) {
        grew = true;
        if (r == stop_row && (reached[static_cast<std::size_t>(r)] & stop) != 0) return true;
      }
    }
    for (int r = std::min(kGridRows, bottom + 1); r >= std::max(1, top - 1); --r) {
      if (grow(r)) {
        grew = true;
        if (r == stop_row && (reached[static_cast<std::size_t>(r)] & stop) != 0) return true;
      }
    }
  }
  return false;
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
      Quad their_lo, their_hi, their_front_lo, their_front_hi;
      std::memcpy(&their_front_lo, &their_front.lo[i], kBytes);
      std::memcpy(&their_front_hi, &their_front.hi[i], kBytes);
      std::memcpy(&their_lo, &theirs.lo[i], kBytes);
      std::memcpy(&their_hi, &theirs.hi[i], kBytes);
      const Quad tied_lo = next_lo & their_front_lo;
      const Quad tied_hi = next_hi & their_front_hi;
      their_front_lo &= ~tied_lo;
      their_front_hi &= ~tied_hi;
      their_lo &= ~tied_lo;
      their_hi &= ~tied_hi;
      std::memcpy(&their_front.lo[i], &their_front_lo, kBytes);
      std::memcpy(&their_front.hi[i], &their_front_hi, kBytes);
      std::memcpy(&theirs.lo[i], &their_lo, kBytes);
      std::memcpy(&theirs.hi[i], &their_hi, kBytes);
    }
    Quad open_lo, open_hi, mine_lo, mine_hi;
    std::memcpy(&open_lo, &unclaimed_.lo[i], kBytes);
    std::memcpy(&open_hi, &unclaimed_.hi[i], kBytes);
    std::memcpy(&mine_lo, &mine.lo[i], kBytes);
    std::memcpy(&mine_hi, &mine.hi[i], kBytes);
    const Quad fresh_lo = next_lo & open_lo;
    const Quad fresh_hi = next_hi & open_hi;
    open_lo ^= fresh_lo;
    open_hi ^= fresh_hi;
    mine_lo |= fresh_lo;
    mine_hi |= fresh_hi;
    std::memcpy(&unclaimed_.lo[i], &open_lo, kBytes);
    std::memcpy(&unclaimed_.hi[i], &open_hi, kBytes);
    std::memcpy(&mine.lo[i], &mine_lo, kBytes);
    std::memcpy(&mine.hi[i], &mine_hi, kBytes);
    std::memcpy(&fresh.lo[i], &fresh_lo, kBytes);
    std::memcpy(&fresh.hi[i], &fresh_hi, kBytes);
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

void TerritoryMeter::count_and_clear(Plane& owned, int top, int bottom, int& cells,
                                     int& pocket_cells) {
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
  Pair all = {0, 0};
  Pair in_pockets = {0, 0};
  for (int r = top; r <= bottom; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    const RowBits pocket = pockets(ground_[i - 1], ground_[i], ground_[i + 1]);
    const Pair row = {owned.lo[i], owned.hi[i]};
    const Pair pocket_row = {static_cast<std::uint64_t>(pocket),
                             static_cast<std::uint64_t>(pocket >> 64)};
    all += count(row);
    in_pockets += count(row & pocket_row);
    owned.lo[i] = 0;
    owned.hi[i] = 0;
  }
  cells += static_cast<int>(all[0] + all[1]);
  pocket_cells += static_cast<int>(in_pockets[0] + in_pockets[1]);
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
  // or to a tie, which is only made where they meet).
  {
    Rows& piece = pieces_[0];
    int top = head_row[0];
    int bottom = head_row[0];
    piece[static_cast<std::size_t>(top)] = head_bit[0];
    const bool together = flood(ground_, piece, top, bottom, head_row[1], head_bit[1]);
    if (!together) {
      count_and_clear(piece, top, bottom, result.owned[0], result.dead_ends[0]);
      Rows& other = pieces_[1];
      top = bottom = head_row[1];
      other[static_cast<std::size_t>(top)] = head_bit[1];
      flood(ground_, other, top, bottom, 0, 0);
      count_and_clear(other, top, bottom, result.owned[1], result.dead_ends[1]);
      result.reach[0] = result.owned[0];
      result.reach[1] = result.owned[1];
      return result;
    }
    for (int r = top; r <= bottom; ++r) piece[static_cast<std::size_t>(r)] = 0;
  }
  result.separated = false;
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
    owned_[p].lo[r] = lo;
    owned_[p].hi[r] = hi;
    Plane& front = fronts_[p][current_[p]];
    front.lo[r] = lo;
    front.hi[r] = hi;
    top_[p] = bottom_[p] = head_row[p];
  }
  // Each front is one level of its search. Arrival time of level n:
  // n * 6 / speed, in sixths of a step for a cell of 3 pixels.
  int level[2] = {0, 0};
  const int pace[2] = {6 / cycles[0].speed, 6 / cycles[1].speed};
  for (;;) {
    const bool live[2] = {top_[0] <= bottom_[0], top_[1] <= bottom_[1]};
    if (!live[0] && !live[1]) break;
    for (int p = 0; p < 2; ++p) {
      if (!live[p]) continue;
      touched_top = std::min(touched_top, std::max(1, top_[p] - 1));
      touched_bottom = std::max(touched_bottom, std::min(kGridRows, bottom_[p] + 1));
    }
    const int next_time[2] = {(level[0] + 1) * pace[0], (level[1] + 1) * pace[1]};
    const bool moves[2] = {live[0] && (!live[1] || next_time[0] <= next_time[1]),
                           live[1] && (!live[0] || next_time[1] <= next_time[0])};
    if (moves[0]) advance(0, false);
    if (moves[1]) advance(1, moves[0]);
    for (int p = 0; p < 2; ++p) level[p] += moves[p] ? 1 : 0;
  }
  for (int p = 0; p < 2; ++p) {
    count_and_clear(owned_[p], touched_top, touched_bottom, result.owned[p], result.dead_ends[p]);
  }
  result.reach[0] = result.owned[0];
  result.reach[1] = result.owned[1];
  return result;
}

int TerritoryMeter::reach_of(const Board& board, const ModelCycle& cycle) {
  // The head's cell is reached, and leads on, even when its own stamp
  // covers it: a seed spreads to the open cells beside it whatever it lies on.
  Rows& reached = pieces_[0];
  int top = row_of(cycle.y) + 1;
  int bottom = top;
  reached[static_cast<std::size_t>(top)] = column_bit(column_of(cycle.x));
  flood(board.open_rows(), reached, top, bottom, 0, 0);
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
