// The soak host: a keyboard-mashing stand-in for two players and a cat.
// From a seeded PRNG it types keys at the pace points (every key the game
// knows, lower-case and control characters, extended keys it ignores, and
// bursts that overflow the 15-key type-ahead), answers waits for a key,
// presses the break key at random moments, checks the game's state at every
// pace point and ends the run after a bounded number of key polls by
// throwing ProgramEnd{HostStopped}.
//
// The same seed always gives the same run: no real time, no files, no
// global state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_state.hpp"
#include "services/host.hpp"
#include "services/keyboard.hpp"
#include "services/machine.hpp"

namespace soak {

// A small, fast generator whose sequence is fixed by its seed on every
// platform (the standard distributions are not), so a seed printed by one
// build replays the same run in another.
class SoakRandom {
 public:
  explicit SoakRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A whole number 0 <= n < `bound` (bound > 0).
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  // True with the chance `per_million` / 1,000,000.
  bool chance(std::uint32_t per_million) { return below(1'000'000) < per_million; }

 private:
  std::uint64_t state_;
};

// The seed of run `index` of a soak started from `base_seed`.
std::uint64_t run_seed(std::uint64_t base_seed, std::uint64_t index);

// How a run mashes the keys, drawn from its seed so that a soak mixes quiet
// runs that finish matches with wild ones that quit, restart and break.
struct Temperament {
  std::uint32_t key_per_million = 0;     // a key at a pace point
  std::uint32_t burst_per_million = 0;   // a burst of 16 to 40 keys at a pace point
  std::uint32_t break_per_million = 0;   // the break key at a pace point
  std::uint32_t answer_per_million = 0;  // a key when a wait for a key found none
};

struct SoakTally {
  std::uint64_t polls = 0;
  std::uint64_t pace_points = 0;
  std::uint64_t keys_typed = 0;    // offered to the type-ahead
  std::uint64_t keys_dropped = 0;  // of those, refused by a full type-ahead
  std::uint64_t bursts = 0;
  std::uint64_t breaks = 0;
  std::uint64_t final_screens = 0;  // matches played to the final score
};

class SoakHost : public services::Host {
 public:
  // Pace points in a row without a key poll after which the game is taken
  // to hang: a crash sequence, the longest stretch, has about 200.
  static constexpr std::uint64_t kMostPacePointsWithoutPoll = 100'000;

  // `state` is the game's state for this run; it is only read, to check it.
  SoakHost(std::uint64_t seed, std::uint64_t poll_budget, const game::GameState& state);

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  void program_ended(const services::Machine& machine) override;

  const Temperament& temperament() const { return temperament_; }
  const SoakTally& tally() const { return tally_; }
  // True once this host ended the run (budget spent, or a problem seen).
  bool stopped_run() const { return stopped_run_; }
  // What the checks at the pace points found; the run stops at the first.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  [[noreturn]] void stop_run();
  void type(services::Machine& machine, services::Keystroke keystroke);
  services::Keystroke random_keystroke();

  SoakRandom random_;
  Temperament temperament_;
  std::uint64_t poll_budget_;
  const game::GameState& state_;
  SoakTally tally_;
  std::uint64_t last_poll_count_ = 0;
  std::uint64_t pace_points_since_poll_ = 0;
  game::FlowState last_flow_ = game::FlowState::StartUp;
  bool stopped_run_ = false;
  std::vector<std::string> problems_;
};

}  // namespace soak
