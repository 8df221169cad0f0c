// The game's own units on the real services: one round start (a whole arena
// and its prompt) and one step of play, the work done between two 50-count
// pauses that the pace of play rests on.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_hosts.hpp"
#include "game/arena.hpp"
#include "game/flow.hpp"
#include "game/game_state.hpp"
#include "game/step_loop.hpp"
#include "services/machine.hpp"

namespace bench {
namespace {

// Every iteration builds the next arena of the fixed random sequence, so the
// figure is an average over many different arenas.
void BM_RoundStart(benchmark::State& state) {
  PromptAnsweringHost host;
  services::Machine pc(host);
  game::GameState game_state;
  game::start_up(pc, game_state);
  for (auto _ : state) {
    game::round_start(pc, game_state);
    benchmark::DoNotOptimize(game_state.player1.x);
  }
}
BENCHMARK(BM_RoundStart);

// Steps with no key: both cycles run at each other along the corridor and
// one crashes after about 40 steps. An iteration is one round's steps, timed
// by hand so that building the next arena stays outside; "step" is the time
// of one step of play.
void BM_PlayStep(benchmark::State& state) {
  PromptAnsweringHost host;
  services::Machine pc(host);
  game::GameState game_state;
  game::start_up(pc, game_state);
  long long steps = 0;
  for (auto _ : state) {
    game::round_start(pc, game_state);
    const long long steps_before = game_state.steps_played;
    const auto started = std::chrono::steady_clock::now();
    while (!game::play_step(pc, game_state)) {
    }
    const auto ended = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
    steps += game_state.steps_played - steps_before;
  }
  state.counters["step"] = benchmark::Counter(
      static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["steps_per_round"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayStep)->UseManualTime();

}  // namespace
}  // namespace bench
