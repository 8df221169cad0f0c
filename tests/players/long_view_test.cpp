// The long view closes the cells beside and behind each head for the
// measure, never the cell ahead, and leaves the board exactly as it found
// it: a search measures thousands of leaves on one board.
#include "players/long_view.hpp"

#include <gtest/gtest.h>

#include "players/territory.hpp"

namespace {

using players::Board;
using players::ModelCycle;

bool cell_open(const Board& board, int column, int row) {
  return board.open_cells()[static_cast<std::size_t>(players::grid_cell(column, row))] != 0;
}

struct HeadCase {
  const char* name;
  int direction;
  int ahead_column, ahead_row;  // the cell that stays open; the other three close
};

class LongViewHeads : public ::testing::TestWithParam<HeadCase> {};

TEST_P(LongViewHeads, ClosesAllButTheCellAheadAndOpensThemAgain) {
  const HeadCase& c = GetParam();
  Board board;
  // Head on the centre pixel of cell (50, 30).
  const std::array<ModelCycle, 2> cycles{ModelCycle{151, 91, c.direction, 2},
                                         ModelCycle{31, 31, game::kRight, 2}};
  const Board before = board;
  {
    const players::HeadsClosedAround closed(board, cycles);
    const int around[4][2] = {{51, 30}, {49, 30}, {50, 31}, {50, 29}};
    for (const auto& cell : around) {
      const bool ahead = cell[0] == c.ahead_column && cell[1] == c.ahead_row;
      EXPECT_EQ(cell_open(board, cell[0], cell[1]), ahead) << cell[0] << "," << cell[1];
    }
  }
  EXPECT_TRUE(board == before);
}

INSTANTIATE_TEST_SUITE_P(Directions, LongViewHeads,
                         ::testing::Values(HeadCase{"Right", game::kRight, 51, 30},
                                           HeadCase{"Left", game::kLeft, 49, 30},
                                           HeadCase{"Down", game::kDown, 50, 31},
                                           HeadCase{"Up", game::kUp, 50, 29}),
                         [](const auto& info) { return std::string(info.param.name); });

// A head right up against a wall, with open ground beside it, owns nothing
// beyond its own cell in the long view (it must turn, and a turn takes it a
// cell on along the wall), while the plain measure gives it a good part of
// the arena; a cell that was closed before stays closed after.
TEST(LongView, HeadFacingAWallReachesOnlyThroughTheCellAhead) {
  Board board;
  // A wall down the column of cells right of the head's cell (column 51).
  for (int y = 0; y < players::kScreenHeight; ++y) board.set(154, y, 1);
  // A trail cell behind the head, closed before the view is taken.
  board.set(148, 91, 1);
  const std::array<ModelCycle, 2> cycles{ModelCycle{151, 91, game::kRight, 2},
                                         ModelCycle{31, 31, game::kRight, 2}};
  players::TerritoryMeter meter;
  const players::Territory plain = meter.measure(board, cycles);
  const Board before = board;
  players::Territory viewed;
  {
    const players::HeadsClosedAround closed(board, cycles);
    viewed = meter.measure(board, cycles);
  }
  EXPECT_TRUE(board == before);
  EXPECT_FALSE(cell_open(board, 49, 30));
  EXPECT_GT(plain.owned[0], 100);
  EXPECT_TRUE(viewed.separated);
  EXPECT_LE(viewed.owned[0], 1);
}

}  // namespace
