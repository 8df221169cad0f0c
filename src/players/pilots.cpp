// The computer's levels and the baseline bot.
//
// Easy looks only at its own room, a few steps ahead, and reacts only every
// third step, now and then not at all: a person who pays attention beats it.
// Normal plans three steps ahead for the most ground against the opponent's
// every answer, and lets one step in four go by without a look. Hard
// searches joint moves of five steps against the opponent's every answer
// (its own speed keys included), seeing each cycle's ground only through the
// cell ahead of it (long_view.hpp), and once the two are walled apart
// searches deeper alone, counting pockets and packing its lanes tight; all
// under a budget of evaluated leaves; and it never takes a first key that
// leads into a pocket when open ground is there to take. It runs straight
// unless a turn is worth something, and turns again soon after a turn only
// to live.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "players/pilot.hpp"
#include "players/territory.hpp"

namespace players {

std::optional<Level> parse_level(std::string_view name) {
  if (name == "easy") return Level::Easy;
  if (name == "normal") return Level::Normal;
  if (name == "hard") return Level::Hard;
  return std::nullopt;
}

const char* level_name(Level level) {
  switch (level) {
    case Level::Easy:
      return "easy";
    case Level::Normal:
      return "normal";
    case Level::Hard:
      return "hard";
  }
  return "normal";
}

PlanSettings plan_settings(Level level) {
  PlanSettings settings;
  switch (level) {
    case Level::Easy:
      settings.plies = 1;
      settings.steps_per_ply = 4;
      settings.opponent_replies = false;
      settings.territory = false;
      break;
    case Level::Normal:
      settings.plies = 1;
      settings.steps_per_ply = 3;
      settings.opponent_replies = true;
      break;
    case Level::Hard:
      settings.plies = 3;
      settings.steps_per_ply = 5;
      settings.leaf_budget = 60;
      settings.opponent_replies = true;
      settings.opponent_speed_keys = false;
      settings.careful_filling = true;
      settings.long_view = true;
      settings.turn_cost = 25;
      settings.quick_turn_cost = 2500;
      settings.speed_cost = 2;
      settings.pocket_cap = 3000;
      break;
  }
  return settings;
}

namespace {

class Computer final : public Pilot {
 public:
  Computer(Level level, std::uint32_t seed)
      : level_(level), settings_(plan_settings(level)), seed_(seed) {}

  char choose(Position& position, int player, long long step, KeyOrder order) override {
    // A step in four goes by without a look.
    if (level_ == Level::Normal && step % 4 == 0) return 0;
    if (level_ == Level::Easy) {
      // Slow to react: a look every third step, and one look in eight missed.
      if (step % 3 != 0) return 0;
      if (chance(step) % 8 == 0) return 0;
    }
    return planner_.choose(position, player, settings_, order, step,
                           steps_since_turn(position, player, step));
  }

 private:
  // Its own generator, a hash of its seed and the step (splitmix64), so the
  // same step of the same run always draws the same number, however many
  // steps it was asked about before.
  std::uint64_t chance(long long step) const {
    std::uint64_t z = (static_cast<std::uint64_t>(seed_) << 32) ^ static_cast<std::uint64_t>(step);
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  // Steps since its own cycle last changed course, as it has seen it.
  int steps_since_turn(const Position& position, int player, long long step) {
    const int direction = position.cycles[static_cast<std::size_t>(player - 1)].direction;
    if (step <= last_step_ || last_step_ == 0) {
      // A new round: no turn yet.
      last_turn_step_ = step - (1 << 20);
    } else if (direction != last_direction_) {
      last_turn_step_ = step - 1;
    }
    last_step_ = step;
    last_direction_ = direction;
    return static_cast<int>(std::min<long long>(step - last_turn_step_, 1 << 20));
  }

  Level level_;
  PlanSettings settings_;
  long long last_step_ = 0;
  long long last_turn_step_ = 0;
  int last_direction_ = 0;
  std::uint32_t seed_;
  Planner planner_;
};

class BaselineBot final : public Pilot {
 public:
  char choose(Position& position, int player, long long, KeyOrder) override {
    const ModelCycle& cycle = position.cycles[static_cast<std::size_t>(player - 1)];
    if (clear_ahead(position.board, cycle, cycle.direction)) return 0;
    const int left = cycle.direction == game::kUp ? game::kLeft : cycle.direction - 1;
    const int right = cycle.direction == game::kLeft ? game::kUp : cycle.direction + 1;
    const int room_left = open_run(position.board, cycle, left);
    const int room_right = open_run(position.board, cycle, right);
    const int turn = room_left >= room_right ? left : right;
    return keys_of(player).direction_key(turn);
  }

 private:
  // Whether one more step in `direction` finds the probe pixel free.
  static bool clear_ahead(const Board& board, ModelCycle cycle, int direction) {
    cycle.direction = direction;
    const auto [dx, dy] = unit(direction);
    const int x = cycle.x + dx * (cycle.speed + 1);
    const int y = cycle.y + dy * (cycle.speed + 1);
    return board.free(x, y);
  }
  // Open pixels in a straight line from the centre toward `direction`.
  static int open_run(const Board& board, const ModelCycle& cycle, int direction) {
    const auto [dx, dy] = unit(direction);
    int run = 0;
    for (int x = cycle.x + 2 * dx, y = cycle.y + 2 * dy; board.free(x, y); x += dx, y += dy) {
      ++run;
    }
    return run;
  }
  static std::array<int, 2> unit(int direction) {
    switch (direction) {
      case game::kUp:
        return {0, -1};
      case game::kDown:
        return {0, 1};
      case game::kLeft:
        return {-1, 0};
      default:
        return {1, 0};
    }
  }
};

}  // namespace

std::unique_ptr<Pilot> make_computer(Level level, std::uint32_t seed) {
  return std::make_unique<Computer>(level, seed);
}

std::unique_ptr<Pilot> make_baseline_bot() {
  return std::make_unique<BaselineBot>();
}

std::unique_ptr<Pilot> make_pilot(std::string_view name, std::uint32_t seed) {
  if (name == "baseline") return make_baseline_bot();
  if (const std::optional<Level> level = parse_level(name)) return make_computer(*level, seed);
  return nullptr;
}

}  // namespace players
