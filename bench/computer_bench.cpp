// The computer's decision: the time one pilot takes to choose its key before
// a step's poll, at each level and for the baseline bot, averaged over
// positions from real arenas (the first rounds the game deals) played out by
// two hard computers, so crowded and open, contested and walled-apart
// positions all count. Run with --benchmark_min_time=2 or so, so that every
// position is decided several times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_hosts.hpp"
#include "game/arena.hpp"
#include "game/flow.hpp"
#include "game/game_state.hpp"
#include "players/pilot.hpp"
#include "players/planner.hpp"
#include "players/territory.hpp"
#include "services/machine.hpp"

namespace bench {
namespace {

// Every fifth position of the first rounds, both cycles steered by hard.
const std::vector<players::Position>& sample_positions() {
  static const std::vector<players::Position> positions = [] {
    constexpr int kRounds = 6;
    constexpr long long kMaxSteps = 3000;
    std::vector<players::Position> out;
    // Room for them all at once, however long the rounds: bench/
    // decision-instructions counts what happens between two decisions, and
    // a growing vector would copy there.
    out.reserve(kRounds * kMaxSteps / 5);
    PromptAnsweringHost host;
    services::Machine pc(host);
    game::GameState state;
    game::start_up(pc, state);
    auto first = players::make_computer(players::Level::Hard, 1);
    auto second = players::make_computer(players::Level::Hard, 2);
    for (int round = 0; round < kRounds; ++round) {
      game::round_start(pc, state);
      players::Position position = players::Position::from_game(pc.display(), state);
      for (long long step = 1; step < kMaxSteps; ++step) {
        if (step % 5 == 0) out.push_back(position);
        char key = first->choose(position, 1, step);
        if (key == 0) key = second->choose(position, 2, step);
        if (position.step(key).crashed()) break;
      }
    }
    return out;
  }();
  return positions;
}

// Besides the mean, the median, the 99th percentile and the slowest single
// decision (counters p50_us, p99_us, max_us), each timed on its own.
void decide(benchmark::State& state, const char* pilot_name) {
  const std::vector<players::Position>& positions = sample_positions();
  std::unique_ptr<players::Pilot> pilot = players::make_pilot(pilot_name);
  std::size_t next = 0;
  long long step = -3;
  std::vector<double> took;
  for (auto _ : state) {
    players::Position position = positions[next];
    next = (next + 1) % positions.size();
    // Odd multiples of 3: steps at which easy looks and normal does not let
    // go by, so every level decides every time.
    step += 6;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pilot->choose(position, 1 + static_cast<int>(next % 2), step));
    took.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(took.begin(), took.end());
  const auto at = [&](double share) {
    return took.empty()
               ? 0.0
               : took[std::min(took.size() - 1,
                               static_cast<std::size_t>(share * static_cast<double>(took.size())))];
  };
  state.counters["positions"] = static_cast<double>(positions.size());
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = took.empty() ? 0.0 : took.back();
}

void BM_DecideEasy(benchmark::State& state) {
  decide(state, "easy");
}
void BM_DecideNormal(benchmark::State& state) {
  decide(state, "normal");
}
void BM_DecideHard(benchmark::State& state) {
  decide(state, "hard");
}
void BM_DecideBaseline(benchmark::State& state) {
  decide(state, "baseline");
}
// One territory measure, the computer's evaluation of a leaf.
void BM_TerritoryMeasure(benchmark::State& state) {
  const std::vector<players::Position>& positions = sample_positions();
  players::TerritoryMeter meter;
  std::size_t next = 0;
  for (auto _ : state) {
    const players::Position& position = positions[next];
    next = (next + 1) % positions.size();
    benchmark::DoNotOptimize(meter.measure(position.board, position.cycles));
  }
}
BENCHMARK(BM_TerritoryMeasure)->Unit(benchmark::kMicrosecond);

// A framed field, as the arenas have, with every cell of `columns` closed
// from row `from` to row `to` (grid cells of 3x3 pixels).
players::Board framed_field() {
  players::Board board;
  for (int y = 0; y < players::kScreenHeight; ++y) {
    for (int x = 0; x < players::kScreenWidth; ++x) {
      const bool frame = x < 2 || x > 317 || y < 13 || y > 184;
      board.set(x, y, frame ? 3 : 0);
    }
  }
  return board;
}

void close_cells(players::Board& board, int column, int from_row, int to_row) {
  for (int y = from_row * players::kCellPixels; y < (to_row + 1) * players::kCellPixels; ++y) {
    for (int x = column * players::kCellPixels; x < (column + 1) * players::kCellPixels; ++x) {
      board.set(x, y, 2);
    }
  }
}

// Open ground: the empty framed field, the heads far apart (the searches
// meet in the middle after many wide levels).
void BM_TerritoryMeasureOpen(benchmark::State& state) {
  const players::Board board = framed_field();
  const std::array<players::ModelCycle, 2> cycles = {players::ModelCycle{60, 100, game::kRight, 2},
                                                     players::ModelCycle{250, 100, game::kLeft, 2}};
  players::TerritoryMeter meter;
  for (auto _ : state) benchmark::DoNotOptimize(meter.measure(board, cycles));
}
BENCHMARK(BM_TerritoryMeasureOpen)->Unit(benchmark::kMicrosecond);

// Thin fronts: 50 lanes a cell wide side by side, joined end to end into one
// long winding lane, a head at each end, so every level of both searches
// holds a cell or two, late-in-a-round ground at its worst.
void BM_TerritoryMeasureLanes(benchmark::State& state) {
  players::Board board = framed_field();
  // The field's open cells are columns 1..105 and rows 4..61; the lanes run
  // down columns 2, 4, .. 100 from row 5 to row 60, everything else closed.
  constexpr int kTop = 5;
  constexpr int kBottom = 60;
  for (int column = 1; column <= 105; ++column) {
    close_cells(board, column, kTop - 1, kTop - 1);
    close_cells(board, column, kBottom + 1, kBottom + 1);
  }
  close_cells(board, 1, kTop, kBottom);
  for (int column = 101; column <= 105; ++column) close_cells(board, column, kTop, kBottom);
  // The wall right of lane k, open at the bottom after an even lane and at
  // the top after an odd one.
  for (int lane = 0; lane < 49; ++lane) {
    const int wall = 3 + 2 * lane;
    if (lane % 2 == 0) {
      close_cells(board, wall, kTop, kBottom - 1);
    } else {
      close_cells(board, wall, kTop + 1, kBottom);
    }
  }
  const auto centre = [](int cell) { return cell * players::kCellPixels + 1; };
  const std::array<players::ModelCycle, 2> cycles = {
      players::ModelCycle{centre(2), centre(kTop), game::kDown, 2},
      players::ModelCycle{centre(100), centre(kTop), game::kDown, 2}};
  players::TerritoryMeter meter;
  for (auto _ : state) benchmark::DoNotOptimize(meter.measure(board, cycles));
}
BENCHMARK(BM_TerritoryMeasureLanes)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DecideEasy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecideNormal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecideHard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecideBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
