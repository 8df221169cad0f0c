// A compact copy of one step of play, for looking ahead: the picture as the
// probes see it, both cycles, and the step itself (one key shared by both
// players, the moves, the probe one pixel ahead, the crash decision and the
// two 3x3 trail stamps), with nothing else of the machine: no pause, no
// trace, no host. Stepping it is exactly what game::play_step does to the
// cycles and the picture; a test steps both side by side to keep it so.
// Every step can be taken back (undo), so a search walks one board.
//
// Depends on the game's types only; never on a host or the real machine.
#pragma once

#include <array>
#include <cstdint>

#include "game/game_state.hpp"
#include "players/grid_rows.hpp"
#include "services/display.hpp"

namespace players {

inline constexpr int kScreenWidth = services::Display::kPixelWidth;
inline constexpr int kScreenHeight = services::Display::kPixelHeight;

// The coarse grid the long view reads (territory.hpp): a cell of 3x3
// pixels for every pixel whose x and y are both 1 more than a multiple of 3.
inline constexpr int kCellPixels = 3;
inline constexpr int kGridColumns = (kScreenWidth + kCellPixels - 1) / kCellPixels;  // 107
inline constexpr int kGridRows = (kScreenHeight + kCellPixels - 1) / kCellPixels;    // 67
// Stored with a closed cell all round, so a search needs no bounds checks.
inline constexpr int kPaddedColumns = kGridColumns + 2;
inline constexpr int kGridCells = kPaddedColumns * (kGridRows + 2);
// The stored cell of grid column 0..106 and row 0..66.
inline constexpr int grid_cell(int column, int row) {
  return (row + 1) * kPaddedColumns + column + 1;
}

// The graphics picture, colour 0..3 a pixel, and with it which cells of the
// coarse grid are open (their centre pixel is 0), a byte a cell and a bit a
// cell (grid_rows.hpp), kept up to date as pixels change so a search never
// has to read the picture again.
class Board {
 public:
  // An empty (all 0) picture.
  Board() {
    pixels_.fill(0);
    open_.fill(0);
    open_rows_.fill(0);
    for (int row = 0; row < kGridRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        open_[static_cast<std::size_t>(grid_cell(column, row))] = 1;
      }
      open_rows_[static_cast<std::size_t>(row + 1)] = (RowBits{1} << kGridColumns) - 1;
    }
  }
  static Board from_display(const services::Display& display);

  // What read_pixel gives: 0..3, or -1 off the screen.
  int read(int x, int y) const {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return -1;
    return pixels_[static_cast<std::size_t>(y * kScreenWidth + x)];
  }
  bool free(int x, int y) const { return read(x, y) == 0; }
  void set(int x, int y, std::uint8_t colour) {
    pixels_[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
    if (x % kCellPixels == 1 && y % kCellPixels == 1) {
      const int column = x / kCellPixels;
      const int row = y / kCellPixels;
      open_[static_cast<std::size_t>(grid_cell(column, row))] = colour == 0 ? 1 : 0;
      RowBits& bits = open_rows_[static_cast<std::size_t>(row + 1)];
      bits = colour == 0 ? bits | column_bit(column) : bits & ~column_bit(column);
    }
  }
  // Whether a cell of the coarse grid is open.
  const std::array<std::uint8_t, kGridCells>& open_cells() const { return open_; }
  // The same as rows of bits: grid row r at index r + 1, with a closed row
  // above and below (indices 0 and kGridRows + 1).
  const std::array<RowBits, kGridRows + 2>& open_rows() const { return open_rows_; }
  // Raw colour at an index y * 320 + x (unchecked).
  std::uint8_t at_index(int index) const { return pixels_[static_cast<std::size_t>(index)]; }
  // The 3x3 colour-1 trail block centred on (x, y), which must lie within
  // x 1..318, y 1..198.
  void stamp_trail(int x, int y);
  bool operator==(const Board&) const = default;

 private:
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels_;
  std::array<std::uint8_t, kGridCells> open_;
  std::array<RowBits, kGridRows + 2> open_rows_;
};

struct ModelCycle {
  int x = 0;
  int y = 0;
  int direction = game::kRight;  // a game::Direction
  int speed = 2;                 // 1..3
  bool operator==(const ModelCycle&) const = default;
};

// Which probes found something in a step.
struct StepResult {
  bool player1_hit = false;
  bool player2_hit = false;
  bool crashed() const { return player1_hit || player2_hit; }
  // The player the game counts as crashed: 1 when player 1 hit (whatever
  // player 2's probe read), else 2, else 0.
  int crasher() const { return player1_hit ? 1 : (player2_hit ? 2 : 0); }
};

// Everything needed to take one step back.
struct StepUndo {
  std::array<ModelCycle, 2> cycles;
  bool stamped = false;
  std::array<std::uint8_t, 18> under;  // the pixels under both stamps, before
};

struct Position {
  Board board;
  std::array<ModelCycle, 2> cycles;  // [0] player 1, [1] player 2

  // The picture on the display and the cycles in the game state, as they
  // stand before a step's poll.
  static Position from_game(const services::Display& display, const game::GameState& state);

  // One step with `key` read by its poll (0 for none; one of the steering
  // and speed characters W Z A D 8 2 4 6 Q E 7 9, anything else does
  // nothing). The cycles always move; the stamps happen only when neither
  // probe hit, as in play. "R" and "B" are not modelled: a computer never
  // types them.
  StepResult step(char key, StepUndo* undo = nullptr);
  void undo(const StepUndo& undo);
};

// Applies a step's key to the cycles as the game does (direction keys set
// the direction, speed keys change the speed within 1..3).
void apply_key(char key, std::array<ModelCycle, 2>& cycles);

// The key strings of one player's cycle.
struct CycleKeys {
  char up, down, left, right, slower, faster;
  char direction_key(int direction) const;
};
const CycleKeys& keys_of(int player);  // player 1 or 2

}  // namespace players
