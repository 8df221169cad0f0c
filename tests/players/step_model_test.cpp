// The step model against the real game: from the same picture and the same
// keys, every step must leave the same cycles, the same crash and the same
// picture. Arenas are the ones the game deals; keys come from a fixed list,
// from the computer itself, and from moments chosen to step over thin lines.
#include "players/step_model.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "game/arena.hpp"
#include "game/flow.hpp"
#include "game/game_state.hpp"
#include "game/step_loop.hpp"
#include "players/pilot.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace {

using players::Board;
using players::Position;

// Answers every prompt with Enter; nothing else.
class PromptHost : public services::Host {
 public:
  void keep_pace(services::Machine&, services::PacePoint) override {}
  void wait_for_input(services::Machine& machine) override {
    machine.type_key(services::Keystroke::character(13));
  }
  void program_ended(const services::Machine&) override {}
};

// Picks the key for a step (0 for none) from the model's position.
using KeyRule = std::function<char(Position&, long long step)>;

struct ModelCase {
  const char* name;
  KeyRule keys;
};

void PrintTo(const ModelCase& c, std::ostream* out) {
  *out << c.name;
}

class StepModelTest : public ::testing::TestWithParam<ModelCase> {};

// Plays rounds of the real game and the model side by side.
TEST_P(StepModelTest, StepsLikeTheGame) {
  PromptHost host;
  services::Machine pc(host);
  game::GameState state;
  game::start_up(pc, state);
  long long steps_checked = 0;
  for (int round = 1; round <= 4; ++round) {
    game::round_start(pc, state);
    Position model = Position::from_game(pc.display(), state);
    for (long long step = 1; step <= 2000; ++step) {
      Position lookahead = model;
      const char key = GetParam().keys(lookahead, step);
      if (key != 0) pc.type_key(services::Keystroke::character(static_cast<std::uint8_t>(key)));
      const std::optional<game::StepOutcome> outcome = game::play_step(pc, state);
      const players::StepResult result = model.step(key);
      ++steps_checked;
      const players::ModelCycle p1{state.player1.x, state.player1.y, state.player1.direction,
                                   state.player1.speed};
      const players::ModelCycle p2{state.player2.x, state.player2.y, state.player2.direction,
                                   state.player2.speed};
      ASSERT_EQ(model.cycles[0], p1) << "round " << round << " step " << step;
      ASSERT_EQ(model.cycles[1], p2) << "round " << round << " step " << step;
      ASSERT_EQ(result.crashed(), outcome.has_value()) << "round " << round << " step " << step;
      ASSERT_EQ(result.player1_hit, state.player1.probe_colour != 0);
      ASSERT_EQ(result.player2_hit, state.player2.probe_colour != 0);
      if (outcome) {
        EXPECT_EQ(result.crasher(), outcome->crasher);
        break;
      }
      ASSERT_TRUE(model.board == Board::from_display(pc.display()))
          << "round " << round << " step " << step;
    }
  }
  EXPECT_GT(steps_checked, 4 * 20);
}

char cycle_keys(long long step) {
  static const char kKeys[] = "WEDZ8642QA79DE2W";
  return step % 7 == 0 ? kKeys[(step / 7) % 16] : 0;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StepModelTest,
    ::testing::Values(
        ModelCase{"NoKeys", [](Position&, long long) -> char { return 0; }},
        ModelCase{"EveryKeyInTurn", [](Position&, long long step) { return cycle_keys(step); }},
        // A reversal in the first steps passes, later it crashes.
        ModelCase{"Reversals",
                  [](Position&, long long step) -> char { return step == 2 ? 'A' : 0; }},
        ModelCase{"ComputerSteersBoth",
                  [](Position& position, long long step) {
                    static auto hard = players::make_computer(players::Level::Hard, 1);
                    static auto normal = players::make_computer(players::Level::Normal, 2);
                    // The look-ahead walks the position it is given; it must
                    // hand it back as it found it.
                    const Position before = position;
                    const char key = step % 2 ? hard->choose(position, 1, step)
                                              : normal->choose(position, 2, step);
                    EXPECT_TRUE(position.board == before.board);
                    EXPECT_EQ(position.cycles, before.cycles);
                    return key;
                  }},
        // Full speed downwards once play has begun: probes 3 apart step
        // over lines 1 or 2 pixels thick wherever they lie.
        ModelCase{"FullSpeedDown",
                  [](Position&, long long step) -> char {
                    if (step <= 2) return step == 1 ? 'E' : '9';
                    if (step == 10) return 'Z';
                    if (step == 11) return '2';
                    return 0;
                  }}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

// Reading a whole picture at once (as before every decision) keeps the same
// picture and the same open cells, bytes and bits, as setting its pixels one
// by one does.
TEST(StepModelBoard, ReadAtOnceAsPixelByPixel) {
  PromptHost host;
  services::Machine pc(host);
  game::GameState state;
  game::start_up(pc, state);
  for (int round = 1; round <= 3; ++round) {
    game::round_start(pc, state);
    Board by_pixel;
    for (int y = 0; y < players::kScreenHeight; ++y) {
      for (int x = 0; x < players::kScreenWidth; ++x) {
        by_pixel.set(x, y, static_cast<std::uint8_t>(pc.display().pixel(x, y)));
      }
    }
    EXPECT_TRUE(by_pixel == Board::from_display(pc.display())) << "round " << round;
  }
}

TEST(StepModelUndo, TakesBackAStampOverAnObstacleAndACrash) {
  Position position;
  position.board.set(13, 51, 2);  // under player 1's first stamp
  position.board.set(17, 50, 3);  // player 1's probe on the second step
  position.cycles = {players::ModelCycle{10, 50, game::kRight, 3},
                     players::ModelCycle{60, 60, game::kUp, 2}};
  const Position before = position;
  players::StepUndo first;
  players::StepUndo second;
  EXPECT_FALSE(position.step(0, &first).crashed());
  EXPECT_EQ(position.board.read(13, 51), 1);
  const players::StepResult crash = position.step(0, &second);
  EXPECT_TRUE(crash.player1_hit);
  EXPECT_FALSE(crash.player2_hit);
  EXPECT_EQ(crash.crasher(), 1);
  position.undo(second);
  position.undo(first);
  EXPECT_TRUE(position.board == before.board);
  EXPECT_EQ(position.cycles, before.cycles);
}

}  // namespace
