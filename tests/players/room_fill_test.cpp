// The fillable room on small hand-made rooms of the coarse grid: a room
// that branches is worth its best branch only, a room without forks every
// cell, and a head that stands on a fork takes one side of it.
#include "players/room_fill.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/game_state.hpp"

namespace {

using players::Board;
using players::kCellPixels;
using players::kGridColumns;
using players::kGridRows;

struct Room {
  Board board;
  int head_x = -1;
  int head_y = -1;
  int other_x = -1;  // a second head, 'B' on the map
  int other_y = -1;
};

int centre(int cell) {
  return cell * kCellPixels + 1;
}

// A map of cells from the top left corner of the grid: '.' open, 'H' the
// head and 'B' another (open), 'x' open but outside the `only` mask,
// anything else closed,
// and every cell beyond the map closed.
Room room_of(const std::vector<std::string>& map, std::vector<std::uint8_t>* only = nullptr) {
  Room room;
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      room.board.set(centre(column), centre(row), 1);
    }
  }
  if (only != nullptr) only->assign(players::kGridCells, 0);
  for (int row = 0; row < static_cast<int>(map.size()); ++row) {
    for (int column = 0; column < static_cast<int>(map[static_cast<std::size_t>(row)].size());
         ++column) {
      const char c = map[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (c != '.' && c != 'H' && c != 'x' && c != 'B') continue;
      room.board.set(centre(column), centre(row), 0);
      if (only != nullptr && c != 'x') {
        (*only)[static_cast<std::size_t>(players::grid_cell(column, row))] = 1;
      }
      if (c == 'H') {
        room.head_x = centre(column);
        room.head_y = centre(row);
      }
      if (c == 'B') {
        room.other_x = centre(column);
        room.other_y = centre(row);
      }
    }
  }
  return room;
}

struct Case {
  const char* name;
  std::vector<std::string> map;
  int fillable;
  int reachable;
};

TEST(RoomFill, CountsTheBestBranchAtEachFork) {
  const Case cases[] = {
      {"a lane", {"H....#"}, 4, 4},
      {"an open room, no forks", {"H...", "....", "....", "...."}, 15, 15},
      // The lane forks after 2 cells: 3 cells up, 6 down; only one is filled.
      {"a fork in a lane",
       {"####.#######",  //
        "####.#######",  //
        "####.#######",  //
        "H....#######",  //
        "####.#######",  //
        "####.#######",  //
        "####.#######",  //
        "####.#######",  //
        "####.#######",  //
        "####.#######"},
       4 + 6,
       4 + 3 + 6},
      // A room with a one-cell pocket above and a lane of 4 out of its
      // bottom: the room and the lane are filled, the pocket is lost.
      {"a room with a pocket and a lane",
       {"#.###",  //
        "H...#",  //
        "....#",  //
        "....#",  //
        "###.#",  //
        "###.#",  //
        "###.."},
       11 + 4,
       11 + 4 + 1},
      // The head stands between a room of 9 cells and one of 15.
      {"the head on the fork",
       {"...#.....",  //
        "...H.....",  //
        "...#....."},
       15,
       24},
      // A lane into a room of 2x2 with two lanes out of it, of 2 and 4.
      {"chambers in a tree",
       {"H.###",  //
        "#....",  //
        "#..##",  //
        "#.###",  //
        "#.###",  //
        "#.###",  //
        "#.###"},
       1 + 4 + 4,
       1 + 4 + 2 + 4},
  };
  players::RoomFill fill;
  for (const Case& c : cases) {
    const Room room = room_of(c.map);
    EXPECT_EQ(fill.fillable(room.board, room.head_x, room.head_y), c.fillable) << c.name;
    EXPECT_EQ(fill.reachable(), c.reachable) << c.name;
  }
}

TEST(RoomFill, KeepsToTheCellsItIsGiven) {
  // The cells marked x are open but not the cycle's: the room ends there.
  std::vector<std::uint8_t> only;
  const Room room = room_of({"H...xx.....", "....x......"}, &only);
  players::RoomFill fill;
  EXPECT_EQ(fill.fillable(room.board, room.head_x, room.head_y, only.data()), 7);
  EXPECT_EQ(fill.fillable(room.board, room.head_x, room.head_y), 2 * 11 - 1);
}

// Two cycles at speed 2 on either side of a neck of two cells: the left
// one reaches the neck first, the cell beyond it is a tie. The parts touch
// at that tie only, and each is worth what can be filled of it: the left
// room, less its head, and the neck; the right room less its head and one
// of the two cells beside the tie, each a pocket.
TEST(RoomFill, SplitsARoomAtANeck) {
  const Room room = room_of({"...##.....",  //
                             ".H.......B",  //
                             "...##....."});
  const std::array<players::ModelCycle, 2> cycles = {
      players::ModelCycle{room.head_x, room.head_y, game::kRight, 2},
      players::ModelCycle{room.other_x, room.other_y, game::kLeft, 2}};
  players::RoomFill fill;
  const players::SplitRooms split = fill.split(room.board, cycles, 6);
  EXPECT_LE(split.frontier, 6);
  EXPECT_EQ(split.owned[0], 11);
  EXPECT_EQ(split.owned[1], 14);
  EXPECT_EQ(split.fillable[0], 8 + 2);
  EXPECT_EQ(split.fillable[1], 11 + 1);
}

TEST(RoomFill, StopsASplitWhoseFrontierIsLong) {
  // Open ground: the two parts touch all along a line between the heads.
  std::vector<std::string> map(10, std::string(10, '.'));
  map[2][1] = 'H';
  map[7][8] = 'B';
  const Room room = room_of(map);
  const std::array<players::ModelCycle, 2> cycles = {
      players::ModelCycle{room.head_x, room.head_y, game::kRight, 2},
      players::ModelCycle{room.other_x, room.other_y, game::kLeft, 2}};
  players::RoomFill fill;
  EXPECT_EQ(fill.split(room.board, cycles, 6).frontier, 7);
  EXPECT_LE(fill.split(room.board, cycles, 100).frontier, 100);
  EXPECT_GT(fill.split(room.board, cycles, 100).frontier, 6);
}

}  // namespace
