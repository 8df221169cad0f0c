// The territory measure done the plain way, a cell at a time from a queue:
// the yardstick the row-at-a-time measure (players/territory.hpp) must agree
// with on every position, in everything it reports.
#pragma once

#include <array>
#include <cstdint>

#include "players/territory.hpp"

namespace players_testing {

class CellByCellMeter {
 public:
  players::Territory measure(const players::Board& board,
                             const std::array<players::ModelCycle, 2>& cycles);
  int reach_of(const players::Board& board, const players::ModelCycle& cycle);

 private:
  void start_owners(const players::Board& board);

  // 0 open and nobody's yet, 1 or 2 a player's, 3 a tie, 4 a wall.
  std::array<std::uint8_t, players::kGridCells> owner_{};
  std::array<std::uint16_t, players::kGridCells> claimed_at_{};  // arrival time of the claim
  std::array<std::uint16_t, players::kGridCells> queue_[2]{};
};

}  // namespace players_testing
