// Whoever steers one cycle from inside the program: the computer at one of
// its levels, or the baseline bot it spars with. A pilot is asked once a
// step, before the step's poll, for the key it would type; ComputerPlayer
// (computer_player.hpp) decides when it may ask and types the answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "players/level.hpp"
#include "players/planner.hpp"
#include "players/step_model.hpp"

namespace players {

class Pilot {
 public:
  virtual ~Pilot() = default;
  // The key `player` (1 or 2) would type now, or 0. `step` is the number of
  // the step whose poll comes next, counted from 1 in each round, so a pilot
  // can keep its own rhythm whatever came before; `order`
  // says whose key that poll takes when both want one. `position` may be
  // walked but must be left as it was found.
  virtual char choose(Position& position, int player, long long step,
                      KeyOrder order = KeyOrder::OpponentFirst) = 0;
};

// The computer at `level`. Any chance it takes comes from its own generator,
// seeded from `seed`, never from the game's random numbers.
std::unique_ptr<Pilot> make_computer(Level level, std::uint32_t seed = 1);

// The sparring partner: keeps straight, and when the pixel ahead is taken
// turns toward the side with more open ground.
std::unique_ptr<Pilot> make_baseline_bot();

// A pilot by name: "easy", "normal", "hard" (the computer) or "baseline";
// nullptr for any other name.
std::unique_ptr<Pilot> make_pilot(std::string_view name, std::uint32_t seed = 1);

// What each level plans with (exposed for the benchmark).
PlanSettings plan_settings(Level level);

}  // namespace players
