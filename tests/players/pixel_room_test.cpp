// The room counted on the picture: exact on small hand-made pictures, four
// ways only, and never past its cap.
#include "players/pixel_room.hpp"

#include <gtest/gtest.h>

namespace {

using players::Board;

void fill(Board& board, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) board.set(x, y, colour);
  }
}

// Everything taken but a box of 10 x 5 free pixels at x 20..29, y 40..44,
// and one of 4 x 4 at x 30..33, y 45..48 that touches it only at a corner.
Board two_boxes() {
  Board board;
  fill(board, 0, 0, 319, 199, 3);
  fill(board, 20, 40, 29, 44, 0);
  fill(board, 30, 45, 33, 48, 0);
  return board;
}

struct RoomCase {
  const char* name;
  int x, y, cap;
  bool joined;  // a free pixel joins the boxes side to side
  int expected;
};

class PixelRoomTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(PixelRoomTest, CountsFreePixelsReachableFourWays) {
  const RoomCase& c = GetParam();
  Board board = two_boxes();
  if (c.joined) board.set(30, 44, 0);
  players::PixelRoom room;
  EXPECT_EQ(room.count(board, c.x, c.y, c.cap), c.expected);
  // A second count on the same meter forgets the first.
  EXPECT_EQ(room.count(board, c.x, c.y, c.cap), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PixelRoomTest,
                         ::testing::Values(RoomCase{"OneBox", 25, 42, 1000, false, 50},
                                           RoomCase{"CornerIsNoWay", 31, 46, 1000, false, 16},
                                           RoomCase{"JoinedSideToSide", 31, 46, 1000, true, 67},
                                           RoomCase{"StopsAtTheCap", 25, 42, 20, false, 20},
                                           RoomCase{"TakenStart", 10, 10, 1000, false, 0},
                                           RoomCase{"OffTheScreen", -1, 42, 1000, false, 0}),
                         [](const ::testing::TestParamInfo<RoomCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
