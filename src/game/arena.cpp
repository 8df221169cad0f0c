// The arena of a round and its start. The obstacle arithmetic is single
// precision on purpose: every product is rounded to a float before its whole
// part is taken, which is what makes the k-th arena of every run the same
// picture. Depends on the display services, random_unit and wait_key only.
#include "game/arena.hpp"

#include <cmath>
#include <string_view>

#include "game/waits.hpp"

namespace game {

namespace {

constexpr int kObstaclesPerRound = 5;
constexpr int kWhite = 3;
constexpr int kBlack = 0;

constexpr std::string_view kTitleBar = "          VOXA  ZEPRA  CYCLES           ";
static_assert(kTitleBar.size() == 40, "the title bar fills text row 1");
constexpr std::string_view kStartPrompt = "        PRESS ANY KEY TO START";
constexpr std::string_view kPromptBlank = "                              ";
static_assert(kStartPrompt.size() == kPromptBlank.size(), "the blank must cover the prompt");

// floor(scale * r) + offset with the product held in a float.
int scaled_unit(float scale, float r, int offset) {
  const float product = scale * r;
  return static_cast<int>(std::floor(product)) + offset;
}

// 2r + 1 rounded to a float first, then to the nearest whole number with
// halves up. (The float sum is exact in a double, so adding 0.5 there cannot
// round across a whole number.)
int obstacle_colour(float r) {
  const float doubled = 2.0f * r + 1.0f;
  return static_cast<int>(std::floor(static_cast<double>(doubled) + 0.5));
}

}  // namespace

Obstacle obstacle_from_units(const std::array<float, 5>& units) {
  Obstacle obstacle;
  obstacle.x = scaled_unit(300.0f, units[0], 2);
  obstacle.y = scaled_unit(170.0f, units[1], 14);
  obstacle.width = scaled_unit(20.0f, units[2], 20);
  obstacle.height = scaled_unit(20.0f, units[3], 20);
  obstacle.colour = obstacle_colour(units[4]);
  return obstacle;
}

Obstacle next_obstacle(services::Machine& pc) {
  std::array<float, 5> units{};
  // One at a time, in field order: the order is part of the arena sequence.
  for (float& unit : units) unit = pc.random_unit();
  return obstacle_from_units(units);
}

void round_start(services::Machine& pc, GameState& state) {
  show_round_start_prompt(pc, state);
  take_round_start_key(pc, state);
}

void show_round_start_prompt(services::Machine& pc, GameState& state) {
  ++state.rounds_started;
  pc.set_graphics_screen();
  pc.clear_screen();

  // The far corner may lie past the screen; fill_box stops it at the edge.
  for (int number = 1; number <= kObstaclesPerRound; ++number) {
    state.obstacle = next_obstacle(pc);
    const Obstacle& box = state.obstacle;
    pc.fill_box(box.x, box.y, box.x + box.width, box.y + box.height, box.colour);
  }

  // Obstacles may reach the message rows; they must stay clear for text.
  for (int y = 191; y <= 199; ++y) pc.draw_line(0, y, 319, y, kBlack);

  // Drawn after the obstacles so the border is always whole.
  pc.draw_line(1, 12, 1, 185, kWhite);
  pc.draw_line(1, 185, 318, 185, kWhite);
  pc.draw_line(318, 185, 318, 12, kWhite);
  pc.draw_line(318, 12, 1, 12, kWhite);
  pc.draw_line(0, 190, 319, 190, kWhite);

  // Paints everything outside the border and above the separator. Colour-3
  // obstacles bound the fill like the border does and can close off a pocket
  // of the frame, which then keeps its colours: intended, not a flaw.
  pc.flood_fill(0, 0, kWhite);

  // The cursor is still at row 1, column 1 from the clear.
  pc.print_text(kTitleBar, false);
  pc.move_cursor(1, 1);
  pc.print_text("P1:", false);
  pc.print_number(state.scores.player1, false);
  pc.move_cursor(1, 35);
  pc.print_text("P2:", false);
  pc.print_number(state.scores.player2, false);

  // A clear lane through any obstacle, so neither cycle starts inside one.
  pc.draw_line(2, 99, 317, 99, kBlack);
  pc.draw_line(2, 100, 317, 100, kBlack);
  pc.draw_line(2, 101, 317, 101, kBlack);

  pc.move_cursor(25, 1);
  pc.print_text(kStartPrompt, false);
}

void take_round_start_key(services::Machine& pc, GameState& state) {
  state.start_key = wait_key(pc);
  pc.move_cursor(25, 1);
  pc.print_text(kPromptBlank, false);

  state.player1.x = 70;
  state.player1.y = 100;
  state.player2.x = 230;
  state.player2.y = 100;
  state.player1.direction = kRight;
  state.player2.direction = kLeft;
  state.player1.speed = 2;
  state.player2.speed = 2;
}

}  // namespace game
