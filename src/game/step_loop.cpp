// The step loop. Kept exactly as the game always played, including three
// behaviours that look like faults and are not:
// - only the pixel just ahead of the centre is probed, so a line thinner than
//   the speed can be stepped over;
// - there is no guard against reversing; in the first two steps of a round
//   the trail does not yet reach behind the head, so a reversal there passes;
// - when both probes hit in one step, player 1 alone counts as crashed.
// Depends only on the services named in step_loop.hpp.
#include "game/step_loop.hpp"

#include <string_view>

namespace game {

namespace {

constexpr int kStepPauseCounts = 50;
constexpr int kSlowest = 1;
constexpr int kFastest = 3;

void slower(Cycle& cycle) {
  if (cycle.speed > kSlowest) --cycle.speed;
}

void faster(Cycle& cycle) {
  if (cycle.speed < kFastest) ++cycle.speed;
}

// Steering and speed keys, compared whole and case-sensitively in the order
// W Z A D 8 2 4 6 Q E 7 9. Any other key string does nothing.
void apply_key(std::string_view key, Cycle& player1, Cycle& player2) {
  if (key == "W") player1.direction = kUp;
  if (key == "Z") player1.direction = kDown;
  if (key == "A") player1.direction = kLeft;
  if (key == "D") player1.direction = kRight;
  if (key == "8") player2.direction = kUp;
  if (key == "2") player2.direction = kDown;
  if (key == "4") player2.direction = kLeft;
  if (key == "6") player2.direction = kRight;
  if (key == "Q") slower(player1);
  if (key == "E") faster(player1);
  if (key == "7") slower(player2);
  if (key == "9") faster(player2);
}

// Moves the cycle by its speed and reads the pixel one beyond the new centre
// in its direction (-1 when that pixel is off the screen).
void move_and_probe(services::Machine& pc, Cycle& cycle) {
  switch (cycle.direction) {
    case kUp:
      cycle.y -= cycle.speed;
      cycle.probe_colour = pc.read_pixel(cycle.x, cycle.y - 1);
      break;
    case kRight:
      cycle.x += cycle.speed;
      cycle.probe_colour = pc.read_pixel(cycle.x + 1, cycle.y);
      break;
    case kDown:
      cycle.y += cycle.speed;
      cycle.probe_colour = pc.read_pixel(cycle.x, cycle.y + 1);
      break;
    case kLeft:
      cycle.x -= cycle.speed;
      cycle.probe_colour = pc.read_pixel(cycle.x - 1, cycle.y);
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<StepOutcome> play_step(services::Machine& pc, GameState& state) {
  ++state.steps_played;
  state.answer_key = pc.poll_key();
  pc.idle_pause(kStepPauseCounts);
  apply_key(state.answer_key, state.player1, state.player2);
  if (state.answer_key == "R") return StepOutcome{StepOutcome::Kind::NewMatch, 0};
  if (state.answer_key == "B") return StepOutcome{StepOutcome::Kind::Quit, 0};

  // Both probes read the screen as it was before this step's stamps.
  move_and_probe(pc, state.player1);
  move_and_probe(pc, state.player2);
  if (state.player1.probe_colour != 0) {
    state.crasher = 1;
    return StepOutcome{StepOutcome::Kind::Crash, 1};
  }
  if (state.player2.probe_colour != 0) {
    state.crasher = 2;
    return StepOutcome{StepOutcome::Kind::Crash, 2};
  }

  // A centre that survived its probe lies within x 1..318, y 1..198, so
  // the 3x3 stamp is always wholly on the screen.
  pc.stamp_block(state.player1.x - 1, state.player1.y - 1, state.trail_block);
  pc.stamp_block(state.player2.x - 1, state.player2.y - 1, state.trail_block);
  return std::nullopt;
}

StepOutcome step_loop(services::Machine& pc, GameState& state) {
  for (;;) {
    if (const std::optional<StepOutcome> outcome = play_step(pc, state)) return *outcome;
  }
}

}  // namespace game
