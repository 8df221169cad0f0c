// The territory measure, a row of cells at a time, must report exactly what a
// plain cell-at-a-time search reports (cell_by_cell_territory.hpp), on every
// position: hand-made corners (both heads on one cell, heads on walls and off
// the screen, ties at different speeds), random pictures, and positions of
// real rounds between two hard computers with the lines a look-ahead walks
// from them. Any difference would change the computer's play.
#include "players/territory.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "cell_by_cell_territory.hpp"
#include "game/arena.hpp"
#include "game/flow.hpp"
#include "game/game_state.hpp"
#include "players/pilot.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace {

using players::Board;
using players::ModelCycle;
using players::Position;
using players::Territory;

std::string describe(const Territory& t) {
  std::ostringstream out;
  out << "owned " << t.owned[0] << "/" << t.owned[1] << " reach " << t.reach[0] << "/" << t.reach[1]
      << " dead ends " << t.dead_ends[0] << "/" << t.dead_ends[1]
      << (t.separated ? " separated" : " met");
  return out.str();
}

std::string describe(const Position& position) {
  std::ostringstream out;
  for (const ModelCycle& c : position.cycles) {
    out << "(" << c.x << "," << c.y << " speed " << c.speed << ") ";
  }
  return out.str();
}

// Both measures and both reaches of one position agree. The meters are kept
// from call to call, as the computer keeps its own, so what one measure
// leaves behind must not change the next.
class Agreement {
 public:
  ::testing::AssertionResult check(const Position& position) {
    ++checked;
    const Territory fast = rows_.measure(position.board, position.cycles);
    const Territory slow = cells_.measure(position.board, position.cycles);
    if (describe(fast) != describe(slow)) {
      return ::testing::AssertionFailure() << describe(position) << ": by rows " << describe(fast)
                                           << ", by cells " << describe(slow);
    }
    for (const ModelCycle& cycle : position.cycles) {
      const int fast_reach = rows_.reach_of(position.board, cycle);
      const int slow_reach = cells_.reach_of(position.board, cycle);
      if (fast_reach != slow_reach) {
        return ::testing::AssertionFailure() << describe(position) << ": reach by rows "
                                             << fast_reach << ", by cells " << slow_reach;
      }
    }
    return ::testing::AssertionSuccess();
  }
  long long checked = 0;

 private:
  players::TerritoryMeter rows_;
  players_testing::CellByCellMeter cells_;
};

void fill(Board& board, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) board.set(x, y, colour);
  }
}

// A white frame round an empty field, as the arenas have.
Position framed() {
  Position position;
  fill(position.board, 0, 0, 319, 199, 3);
  fill(position.board, 2, 13, 317, 184, 0);
  return position;
}

struct CornerCase {
  const char* name;
  ModelCycle first;
  ModelCycle second;
  // Drawn on the framed field before measuring.
  void (*draw)(Board&);
};

void PrintTo(const CornerCase& c, std::ostream* out) {
  *out << c.name;
}

void nothing(Board&) {}
// A wall across the field with one gap of a cell, and a room closed off.
void walls(Board& board) {
  fill(board, 150, 13, 152, 90, 2);
  fill(board, 150, 94, 152, 184, 2);
  fill(board, 30, 30, 80, 32, 1);
  fill(board, 30, 60, 80, 62, 1);
  fill(board, 30, 30, 32, 62, 1);
  fill(board, 78, 30, 80, 62, 1);
}
// The heads' own stamps, as in play: their cells' centres are taken.
void stamps(Board& board) {
  board.stamp_trail(100, 100);
  board.stamp_trail(103, 100);
}
// Lanes a cell wide with pockets at their ends, and single open cells.
void lanes(Board& board) {
  for (int y = 16; y < 180; y += 6) fill(board, 10, y, 300, y + 2, 2);
  for (int x = 20; x < 300; x += 30) fill(board, x, 19, x + 2, 21, 0);
  board.set(40, 22, 0);
}

// 20 lanes a cell wide side by side down columns 2, 4, .. 40 of the grid
// (rows 5..60), joined end to end into one winding lane: column 1 and the
// walls between the lanes closed, each wall open at the bottom after an even
// lane and at the top after an odd one. Filling it takes a pair of sweeps
// for every two lanes, more than the measure spends on telling the heads
// apart, so the levels have to find out whether the searches meet.
void close_cells(Board& board, int column, int from_row, int to_row) {
  fill(board, 3 * column, 3 * from_row, 3 * column + 2, 3 * to_row + 2, 2);
}
void winding_lanes(Board& board) {
  close_cells(board, 1, 4, 61);
  for (int column = 2; column <= 41; ++column) {
    close_cells(board, column, 4, 4);
    close_cells(board, column, 61, 61);
  }
  for (int lane = 0; lane < 19; ++lane) {
    close_cells(board, 3 + 2 * lane, lane % 2 == 0 ? 5 : 6, lane % 2 == 0 ? 59 : 60);
  }
}
// Closed off beyond the last lane.
void winding_lanes_closed(Board& board) {
  winding_lanes(board);
  close_cells(board, 41, 4, 61);
}
// The same cut in two halfway along: walled apart, which only the levels
// see.
void winding_lanes_cut(Board& board) {
  winding_lanes_closed(board);
  close_cells(board, 20, 30, 30);
}
// The last lane opens onto the field: a front a cell wide that widens.
void winding_lanes_into_the_field(Board& board) {
  winding_lanes(board);
  close_cells(board, 41, 6, 61);
}
// No frame: the searches reach the top and bottom rows of the grid.
void open_everywhere(Board& board) {
  fill(board, 0, 0, 319, 199, 0);
}

class TerritoryCornerTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(TerritoryCornerTest, RowsAgreeWithCells) {
  Position position = framed();
  GetParam().draw(position.board);
  position.cycles = {GetParam().first, GetParam().second};
  Agreement agreement;
  EXPECT_TRUE(agreement.check(position));
  // The same again with each other speed for player 2: ties fall elsewhere.
  for (int speed = 1; speed <= 3; ++speed) {
    position.cycles[1].speed = speed;
    EXPECT_TRUE(agreement.check(position)) << "player 2 at speed " << speed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corners, TerritoryCornerTest,
    ::testing::Values(
        CornerCase{
            "OneCellForBoth", {100, 100, game::kRight, 2}, {101, 99, game::kLeft, 2}, nothing},
        CornerCase{"FaceToFace", {60, 100, game::kRight, 2}, {250, 100, game::kLeft, 2}, nothing},
        CornerCase{
            "SameSpeedEvenGap", {61, 100, game::kRight, 1}, {67, 100, game::kLeft, 1}, nothing},
        CornerCase{"WalledApartThroughAGap",
                   {40, 100, game::kRight, 3},
                   {280, 100, game::kLeft, 1},
                   walls},
        CornerCase{
            "OneInAClosedRoom", {50, 45, game::kRight, 2}, {200, 150, game::kLeft, 3}, walls},
        CornerCase{
            "HeadsOnTheirStamps", {100, 100, game::kRight, 2}, {103, 100, game::kRight, 2}, stamps},
        CornerCase{"HeadsOnTheFrame", {1, 13, game::kUp, 2}, {318, 198, game::kDown, 2}, nothing},
        CornerCase{
            "HeadsOffTheScreen", {-2, 50, game::kLeft, 3}, {321, 202, game::kRight, 1}, nothing},
        CornerCase{
            "InLanesAndPockets", {12, 24, game::kRight, 2}, {298, 150, game::kLeft, 1}, lanes},
        CornerCase{"AtBothEndsOfAWindingLane",
                   {7, 16, game::kDown, 2},
                   {121, 16, game::kDown, 2},
                   winding_lanes_closed},
        CornerCase{"AtBothEndsOfAWindingLaneOneCellOn",
                   {7, 16, game::kDown, 2},
                   {121, 19, game::kDown, 2},
                   winding_lanes_closed},
        CornerCase{"InAWindingLaneCutInTwo",
                   {7, 16, game::kDown, 2},
                   {121, 16, game::kDown, 2},
                   winding_lanes_cut},
        CornerCase{"FromAWindingLaneIntoTheField",
                   {7, 16, game::kDown, 3},
                   {200, 100, game::kLeft, 2},
                   winding_lanes_into_the_field},
        CornerCase{"AtTheTopAndBottomRows",
                   {0, 0, game::kRight, 2},
                   {319, 199, game::kLeft, 2},
                   open_everywhere}));

// Random pictures: blocks and lines of every colour, some of them one pixel
// thick (not walls on the grid), over an open or a framed field.
TEST(TerritoryTest, RowsAgreeWithCellsOnRandomPictures) {
  std::mt19937 random(2026);
  const auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Agreement agreement;
  for (int picture = 0; picture < 400; ++picture) {
    Position position = picture % 2 ? framed() : Position{};
    const int shapes = between(0, 60);
    for (int i = 0; i < shapes; ++i) {
      const int x = between(0, 319);
      const int y = between(0, 199);
      const bool line = between(0, 1) == 1;
      const int w = line ? between(0, 2) : between(0, 60);
      const int h = line ? between(0, 120) : between(0, 2);
      const bool across = between(0, 1) == 1;
      fill(position.board, x, y, std::min(319, x + (across ? h : w)),
           std::min(199, y + (across ? w : h)), static_cast<std::uint8_t>(between(0, 3)));
    }
    for (ModelCycle& cycle : position.cycles) {
      cycle = {between(-3, 322), between(-3, 202), between(0, 3), between(1, 3)};
    }
    if (picture % 10 == 0) position.cycles[1] = position.cycles[0];
    ASSERT_TRUE(agreement.check(position)) << "picture " << picture;
  }
}

// Answers every prompt with Enter; nothing else.
class PromptHost : public services::Host {
 public:
  void keep_pace(services::Machine&, services::PacePoint) override {}
  void wait_for_input(services::Machine& machine) override {
    machine.type_key(services::Keystroke::character(13));
  }
  void program_ended(const services::Machine&) override {}
};

// Every move of both cycles for `depth` steps from the position, as a
// look-ahead walks them, each line checked where it ends.
::testing::AssertionResult check_lines(Agreement& agreement, Position& position, int depth) {
  if (::testing::AssertionResult here = agreement.check(position); !here) return here;
  if (depth == 0) return ::testing::AssertionSuccess();
  static const char kKeys[] = {0, 'W', 'Z', 'A', 'D', 'E', 'Q', '8', '2', '4', '6', '9', '7'};
  for (const char key : kKeys) {
    players::StepUndo undo;
    const bool crashed = position.step(key, &undo).crashed();
    ::testing::AssertionResult deeper =
        crashed ? ::testing::AssertionSuccess() : check_lines(agreement, position, depth - 1);
    position.undo(undo);
    if (!deeper) return deeper;
  }
  return ::testing::AssertionSuccess();
}

// The first rounds the game deals, played out by two hard computers: every
// position of every round, and from every hundredth the lines two steps
// deep.
TEST(TerritoryTest, RowsAgreeWithCellsInRealRounds) {
  PromptHost host;
  services::Machine pc(host);
  game::GameState state;
  game::start_up(pc, state);
  auto first = players::make_computer(players::Level::Hard, 1);
  auto second = players::make_computer(players::Level::Hard, 2);
  Agreement agreement;
  for (int round = 0; round < 3; ++round) {
    game::round_start(pc, state);
    Position position = Position::from_game(pc.display(), state);
    for (long long step = 1; step < 3000; ++step) {
      if (step % 100 == 0) {
        ASSERT_TRUE(check_lines(agreement, position, 2)) << "round " << round << " step " << step;
      } else {
        ASSERT_TRUE(agreement.check(position)) << "round " << round << " step " << step;
      }
      char key = first->choose(position, 1, step);
      if (key == 0) key = second->choose(position, 2, step);
      if (position.step(key).crashed()) break;
    }
  }
  // Rounds of some length, not ones that ended at once.
  EXPECT_GT(agreement.checked, 3 * 200);
}

}  // namespace
