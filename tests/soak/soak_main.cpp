// zepra_soak: thousands of headless runs of the real game, each driven by
// its own seeded key mashing (soak_host.hpp), each checked for service
// errors, off-screen trail stamps, scores out of range and impossible
// endings (soak_checks.hpp). Prints the seed of every failing run, and at
// the end how much it survived. Exit status 0 when no run failed, 1 when
// one did, 2 for a bad option.
//
//   zepra_soak [--matches N] [--seed BASE] [--polls MOST]   many runs
//   zepra_soak --run-seed SEED [--polls MOST]               one run again
//
// Built like the tests, and under the sanitizers in CI. Reads no file and
// no real time, so every figure it prints follows from the seeds.
#include <CLI/CLI.hpp>
#include <array>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/game_state.hpp"
#include "services/machine.hpp"
#include "services/service_error.hpp"
#include "soak_checks.hpp"
#include "soak_host.hpp"

namespace {

using Reason = services::ProgramEnd::Reason;

struct RunResult {
  services::ProgramEnd end;
  game::GameState state;
  soak::SoakTally tally;
  std::uint64_t stamps = 0;
  std::vector<std::string> problems;
};

// One run of the game from program start, under the soak host of `seed`.
// The poll budget, 200 to `most_polls`, is drawn from the seed too, so runs
// are cut off at every kind of moment.
RunResult soak_one(std::uint64_t seed, std::uint64_t most_polls) {
  soak::SoakRandom budget_random(seed ^ 0x5EEDB0D6E7ULL);
  const std::uint64_t poll_budget =
      200 + budget_random.below(most_polls > 200 ? most_polls - 199 : 1);

  RunResult result;
  soak::SoakHost host(seed, poll_budget, result.state);
  soak::StampChecker stamps;
  services::Machine pc(host, &stamps);
  try {
    game::run_game(pc, result.state);
  } catch (const services::ProgramEnd& end) {
    result.end = end;
  } catch (const std::exception& error) {
    result.problems.push_back(std::string("an exception escaped the game: ") + error.what());
  }
  host.program_ended(pc);

  result.tally = host.tally();
  result.stamps = stamps.stamps();
  for (const std::string& problem : host.problems()) result.problems.push_back(problem);
  for (const std::string& problem : stamps.problems()) result.problems.push_back(problem);
  if (host.problems().empty()) {
    for (std::string& problem : soak::end_problems(result.end, result.state, host.stopped_run())) {
      result.problems.push_back(std::move(problem));
    }
  }
  return result;
}

struct Totals {
  std::uint64_t runs = 0;
  std::uint64_t failed_runs = 0;
  std::uint64_t final_screens = 0;
  long long rounds = 0;
  long long steps = 0;
  std::uint64_t polls = 0;
  std::uint64_t stamps = 0;
  std::uint64_t keys_typed = 0;
  std::uint64_t keys_dropped = 0;
  std::uint64_t bursts = 0;
  std::uint64_t breaks = 0;
  std::array<std::uint64_t, 4> ends{};  // by Reason

  void add(const RunResult& run) {
    ++runs;
    if (!run.problems.empty()) ++failed_runs;
    final_screens += run.tally.final_screens;
    rounds += run.state.rounds_started;
    steps += run.state.steps_played;
    polls += run.tally.polls;
    stamps += run.stamps;
    keys_typed += run.tally.keys_typed;
    keys_dropped += run.tally.keys_dropped;
    bursts += run.tally.bursts;
    breaks += run.tally.breaks;
    ++ends[static_cast<std::size_t>(run.end.reason)];
  }
};

// `which` names the run: "run 17 (seed S)" or "the run of seed S".
void report_failure(const std::string& which, std::uint64_t seed, const RunResult& run,
                    std::uint64_t most_polls) {
  std::cerr << "zepra_soak: " << which << " FAILED in " << soak::flow_name(run.state.flow)
            << " after " << run.tally.polls << " polls:\n";
  for (const std::string& problem : run.problems) std::cerr << "  - " << problem << "\n";
  std::cerr << "  again: zepra_soak --run-seed " << seed << " --polls " << most_polls << "\n";
}

void report_totals(const Totals& totals) {
  std::cout << "  survived: " << totals.final_screens << " matches to the final score, "
            << totals.rounds << " rounds, " << totals.steps << " steps of play, " << totals.polls
            << " key polls, " << totals.stamps << " trail stamps\n"
            << "  typed: " << totals.keys_typed << " keystrokes (" << totals.keys_dropped
            << " dropped by a full type-ahead, " << totals.bursts << " bursts), " << totals.breaks
            << " breaks\n"
            << "  ends: " << totals.ends[static_cast<std::size_t>(Reason::Normal)] << " normal, "
            << totals.ends[static_cast<std::size_t>(Reason::Break)] << " by break, "
            << totals.ends[static_cast<std::size_t>(Reason::HostStopped)]
            << " stopped by the soak, "
            << totals.ends[static_cast<std::size_t>(Reason::ServiceFailure)]
            << " by a service error\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t runs = 200;
  std::uint64_t base_seed = 1;
  std::uint64_t most_polls = 20'000;
  std::optional<std::uint64_t> single_seed;

  CLI::App cli{"Soak test: headless runs of the game under random keys.", "zepra_soak"};
  cli.add_option("--matches", runs, "How many runs, each from program start (default 200)")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1'000'000'000}));
  cli.add_option("--seed", base_seed, "Seed from which each run's seed is drawn (default 1)");
  cli.add_option("--polls", most_polls, "Most key polls a run may make (default 20000)")
      ->check(CLI::Range(std::uint64_t{200}, std::uint64_t{1'000'000'000}));
  cli.add_option("--run-seed", single_seed, "Run only the run of this seed, as printed")
      ->excludes("--matches")
      ->excludes("--seed");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = cli.exit(error);
    return status == 0 ? 0 : 2;
  }

  Totals totals;
  if (single_seed) {
    const RunResult run = soak_one(*single_seed, most_polls);
    totals.add(run);
    const std::string which = "the run of seed " + std::to_string(*single_seed);
    if (!run.problems.empty()) report_failure(which, *single_seed, run, most_polls);
    std::cout << "zepra_soak: " << which << (run.problems.empty() ? " passed" : " failed")
              << ", ended in " << soak::flow_name(run.state.flow) << " at scores "
              << run.state.scores.player1 << " to " << run.state.scores.player2 << "\n";
    report_totals(totals);
    return run.problems.empty() ? 0 : 1;
  }

  for (std::uint64_t index = 0; index < runs; ++index) {
    const std::uint64_t seed = soak::run_seed(base_seed, index);
    const RunResult run = soak_one(seed, most_polls);
    totals.add(run);
    if (!run.problems.empty()) {
      report_failure("run " + std::to_string(index) + " (seed " + std::to_string(seed) + ")", seed,
                     run, most_polls);
    }
  }
  std::cout << "zepra_soak: " << totals.runs << " runs from seed " << base_seed << ", "
            << totals.failed_runs << " failed\n";
  report_totals(totals);
  return totals.failed_runs == 0 ? 0 : 1;
}
