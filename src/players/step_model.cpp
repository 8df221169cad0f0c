// One step of play on the model, kept move for move with game::play_step.
#include "players/step_model.hpp"

#include <cstring>

namespace players {

namespace {

constexpr CycleKeys kPlayer1Keys{'W', 'Z', 'A', 'D', 'Q', 'E'};
constexpr CycleKeys kPlayer2Keys{'8', '2', '4', '6', '7', '9'};

// Moves the cycle by its speed; returns the colour one pixel beyond the new
// centre in its direction of travel (-1 off the screen).
int move_and_probe(const Board& board, ModelCycle& cycle) {
  switch (cycle.direction) {
    case game::kUp:
      cycle.y -= cycle.speed;
      return board.read(cycle.x, cycle.y - 1);
    case game::kRight:
      cycle.x += cycle.speed;
      return board.read(cycle.x + 1, cycle.y);
    case game::kDown:
      cycle.y += cycle.speed;
      return board.read(cycle.x, cycle.y + 1);
    case game::kLeft:
      cycle.x -= cycle.speed;
      return board.read(cycle.x - 1, cycle.y);
    default:
      return 0;
  }
}

void save_under(const Board& board, int x, int y, std::uint8_t* out) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) *out++ = static_cast<std::uint8_t>(board.read(x + dx, y + dy));
  }
}

void restore_under(Board& board, int x, int y, const std::uint8_t* in) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) board.set(x + dx, y + dy, *in++);
  }
}

}  // namespace

Board Board::from_display(const services::Display& display) {
  // The whole picture is read before every decision: a plain copy, then the
  // grid from the cells' centre pixels, rather than a pixel at a time
  // through set(), whose test for a centre would cost as much as the copy.
  Board board;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      board.pixels_[static_cast<std::size_t>(y * kScreenWidth + x)] = display.pixel(x, y);
    }
  }
  for (int row = 0; row < kGridRows; ++row) {
    const int y = row * kCellPixels + 1;
    for (int column = 0; column < kGridColumns; ++column) {
      const int x = column * kCellPixels + 1;
      board.open_[static_cast<std::size_t>(grid_cell(column, row))] =
          board.pixels_[static_cast<std::size_t>(y * kScreenWidth + x)] == 0 ? 1 : 0;
    }
    // The row's bytes, eight at a time, packed into bits: multiplying eight
    // bytes of 0 or 1 by this constant gathers them, in order, into its top
    // byte. The last eight run past the row into padding and the next row,
    // which the mask drops.
    RowBits bits = 0;
    for (int column = 0; column < kGridColumns; column += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, &board.open_[static_cast<std::size_t>(grid_cell(column, row))],
                  sizeof eight);
      bits |= RowBits{(eight * 0x0102040810204080u) >> 56} << column;
    }
    board.open_rows_[static_cast<std::size_t>(row + 1)] = bits & ((RowBits{1} << kGridColumns) - 1);
  }
  return board;
}

void Board::stamp_trail(int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) set(x + dx, y + dy, 1);
  }
}

char CycleKeys::direction_key(int direction) const {
  switch (direction) {
    case game::kUp:
      return up;
    case game::kDown:
      return down;
    case game::kLeft:
      return left;
    default:
      return right;
  }
}

const CycleKeys& keys_of(int player) {
  return player == 1 ? kPlayer1Keys : kPlayer2Keys;
}

void apply_key(char key, std::array<ModelCycle, 2>& cycles) {
  for (int player = 0; player < 2; ++player) {
    const CycleKeys& keys = keys_of(player + 1);
    ModelCycle& cycle = cycles[static_cast<std::size_t>(player)];
    if (key == keys.up) cycle.direction = game::kUp;
    if (key == keys.down) cycle.direction = game::kDown;
    if (key == keys.left) cycle.direction = game::kLeft;
    if (key == keys.right) cycle.direction = game::kRight;
    if (key == keys.slower && cycle.speed > 1) --cycle.speed;
    if (key == keys.faster && cycle.speed < 3) ++cycle.speed;
  }
}

Position Position::from_game(const services::Display& display, const game::GameState& state) {
  Position position;
  position.board = Board::from_display(display);
  const game::Cycle* cycles[2] = {&state.player1, &state.player2};
  for (std::size_t i = 0; i < 2; ++i) {
    position.cycles[i] = {cycles[i]->x, cycles[i]->y, cycles[i]->direction, cycles[i]->speed};
  }
  return position;
}

StepResult Position::step(char key, StepUndo* undo) {
  if (undo) {
    undo->cycles = cycles;
    undo->stamped = false;
  }
  apply_key(key, cycles);
  // Both probes read the picture as it was before this step's stamps.
  StepResult result;
  result.player1_hit = move_and_probe(board, cycles[0]) != 0;
  result.player2_hit = move_and_probe(board, cycles[1]) != 0;
  if (result.crashed()) return result;
  if (undo) {
    undo->stamped = true;
    save_under(board, cycles[0].x, cycles[0].y, undo->under.data());
    save_under(board, cycles[1].x, cycles[1].y, undo->under.data() + 9);
  }
  board.stamp_trail(cycles[0].x, cycles[0].y);
  board.stamp_trail(cycles[1].x, cycles[1].y);
  return result;
}

void Position::undo(const StepUndo& undo) {
  if (undo.stamped) {
    // Player 2's stamp went on last, so it comes off first.
    restore_under(board, cycles[1].x, cycles[1].y, undo.under.data() + 9);
    restore_under(board, cycles[0].x, cycles[0].y, undo.under.data());
  }
  cycles = undo.cycles;
}

}  // namespace players
