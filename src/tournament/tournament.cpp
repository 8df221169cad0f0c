// The tournament's options, its matches spread over threads, and the table.
#include "tournament/tournament.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <thread>

#include "bots/bot_player.hpp"
#include "services/exit_status.hpp"
#include "tournament/match_play.hpp"

namespace tournament {

namespace {

// Reads the options, plays the matches on worker threads and reduces their outcomes to one printed
// table. Each worker draws the next match number from a shared counter and writes the result to
// that match's own slot, so the outcomes need no lock. Once the workers are joined, a single
// thread walks the outcomes in match order, so the totals and the failure reported do not depend
// on which thread finished first. Outcomes are recorded by player number, and add_match turns them
// into sides A and B, which change seats halfway.
constexpr int kPointsToWin = 10;

struct Options {
  int matches = 20;
  int threads = 4;
  int bot_timeout_ms = 2000;
  std::string names[2];
};

// Warnings of the bots' ignored answers, from any thread, a line at a time.
class SharedWarnings : public std::streambuf {
 public:
  explicit SharedWarnings(std::ostream& to, std::mutex& mutex) : to_(to), mutex_(mutex) {}

 protected:
  // No put area is ever set, so characters arrive here one by one. They gather in this object's
  // own line_, and the mutex is held only to write a finished line, so lines from different
  // workers do not mix.
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    line_ += static_cast<char>(c);
    if (c == '\n') {
      const std::lock_guard<std::mutex> lock(mutex_);
      to_ << line_ << std::flush;
      line_.clear();
    }
    return c;
  }

 private:
  std::ostream& to_;
  std::mutex& mutex_;
  std::string line_;
};

// Totals for one side over both seatings, so it is indexed by side (0 for A, 1 for B) and not by
// player number.
struct SideTally {
  long long rounds_won = 0;
  long long matches_won = 0;
  Turning turning;
  std::vector<std::int64_t> times;  // the computer's decisions, nanoseconds
  SlowestDecision slowest;
  int slowest_match = 0;  // from 1, as the round log counts
};

struct Table {
  SideTally sides[2];  // A, B
  long long rounds = 0;
  long long draws = 0;
  long long steps = 0;
  long long matches = 0;
  std::string failure;
};

// Adds match `match` (from 1), played with side A as player `a_player`.
void add_match(Table& table, const MatchOutcome& outcome, int a_player, int match) {
  int points[2] = {0, 0};  // by cycle
  for (const RoundEnd& round : outcome.rounds) {
    ++table.rounds;
    table.steps += round.steps;
    const int winner = round.crasher == 1 ? 2 : 1;
    ++points[winner - 1];
    // A round in which both crashed still counts as a point towards winning the match, but as a
    // draw in the table. With crasher 1, player 2 gets the point and neither side's rounds_won
    // grows, so both sides' rounds plus the draws equal the total.
    if (round.both) {
      ++table.draws;
      continue;
    }
    // With A seated as player 2, a round won by player 2 goes to index 0, side A.
    ++table.sides[winner == a_player ? 0 : 1].rounds_won;
  }
  ++table.matches;
  for (int cycle = 1; cycle <= 2; ++cycle) {
    // A match in which neither cycle reached the winning score adds no match win to either side.
    if (points[cycle - 1] >= kPointsToWin) ++table.sides[cycle == a_player ? 0 : 1].matches_won;
  }
  for (int cycle = 1; cycle <= 2; ++cycle) {
    Turning& turning = table.sides[cycle == a_player ? 0 : 1].turning;
    turning.turns += outcome.turning[cycle - 1].turns;
    turning.turned_again_soon += outcome.turning[cycle - 1].turned_again_soon;
    turning.turns_in_contact += outcome.turning[cycle - 1].turns_in_contact;
    turning.turned_again_soon_in_contact += outcome.turning[cycle - 1].turned_again_soon_in_contact;
    const std::vector<std::int64_t>& times = outcome.times.player[cycle - 1];
    std::vector<std::int64_t>& into = table.sides[cycle == a_player ? 0 : 1].times;
    into.insert(into.end(), times.begin(), times.end());
    SideTally& side = table.sides[cycle == a_player ? 0 : 1];
    const SlowestDecision& slowest = outcome.times.slowest[cycle - 1];
    // The strict comparison keeps the earliest match among equal times. An outcome with nothing
    // timed holds -1 and so never replaces an entry.
    if (slowest.nanoseconds > side.slowest.nanoseconds) {
      side.slowest = slowest;
      side.slowest_match = match;
    }
  }
}

// Returns the usage status so a caller can report and leave in one statement; the --help branch
// ignores it and returns success.
int usage(std::ostream& err, const std::string& message) {
  err << "zepra: " << message
      << "\nusage: zepra --tournament [--matches N] [--threads T] [--bot-timeout MS] "
         "PLAYER_A PLAYER_B\n"
         "  PLAYER: easy, normal, hard, baseline, or bot:COMMAND (a bot, docs/bots.md)\n";
  return services::kExitUsage;
}

// Gives 0 for an empty whole, so a side that never turned prints 0.0% instead of dividing by zero.
double percent(long long part, long long whole) {
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Takes its own copy because it sorts. The empty string tells the caller that nothing was timed,
// as for a bot or for two computers sharing one key source.
std::string decision_line(std::vector<std::int64_t> times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  const auto at = [&](double share) {
    // Picks an element of the sorted list without interpolating: with 50 times, a share of 0.5
    // gives index 25 and 0.99 gives 49. The min keeps the index inside the list.
    const std::size_t index = std::min(
        times.size() - 1, static_cast<std::size_t>(share * static_cast<double>(times.size())));
    return static_cast<double>(times[index]) / 1e6;
  };
  char line[160];
  std::snprintf(line, sizeof line, "decisions: p50 %.3f ms, p99 %.3f ms, max %.3f ms (%zu)",
                at(0.5), at(0.99), static_cast<double>(times.back()) / 1e6, times.size());
  return line;
}

}  // namespace

int run_tournament(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--matches" || word == "--threads" || word == "--bot-timeout") {
      if (i + 1 >= args.size()) return usage(err, word + " needs a number");
      char* end = nullptr;
      const long value = std::strtol(args[++i].c_str(), &end, 10);
      // Trailing characters fail the first test. An empty word parses as 0 and an overflowing one
      // as the largest long, so the range test rejects both, and the cast to int below cannot lose
      // anything.
      if (*end != '\0' || value < 1 || value > 100'000) {
        return usage(err, word + " takes a whole number from 1 to 100000, not " + args[i]);
      }
      (word == "--matches"   ? options.matches
       : word == "--threads" ? options.threads
                             : options.bot_timeout_ms) = static_cast<int>(value);
    } else if (word == "--help") {
      usage(out, "plays whole headless matches between two players");
      return services::kExitSuccess;
    } else if (word.starts_with("--")) {
      return usage(err, "unknown tournament option " + word);
    } else {
      names.push_back(word);
    }
  }
  if (names.size() != 2) return usage(err, "name two players");
  for (const std::string& name : names) {
    // Checking before any thread starts turns a wrong name into a usage message; play_match would
    // throw for it inside a worker, where an uncaught exception ends the program.
    if (!known_player(name)) return usage(err, "unknown player " + name);
  }
  options.names[0] = names[0];
  options.names[1] = names[1];
  options.threads = std::min(options.threads, 64);

  // Sides swapped halfway: the first half has A as player 1; the second
  // plays the same arenas (the same match numbers) the other way round.
  const int half = (options.matches + 1) / 2;
  // Sized once up front, so no slot moves while the workers write to theirs.
  std::vector<MatchOutcome> outcomes(static_cast<std::size_t>(options.matches));
  std::atomic<int> next{0};
  std::mutex err_mutex;
  std::vector<std::thread> workers;
  for (int t = 0; t < options.threads; ++t) {
    workers.emplace_back([&] {
      SharedWarnings shared(err, err_mutex);
      std::ostream warnings(&shared);
      // Each next++ hands out a different number, so no match is played twice. Workers beyond the
      // number of matches draw one past the end and finish at once.
      for (int item = next++; item < options.matches; item = next++) {
        const bool a_first = item < half;
        // With 5 matches half is 3: items 0 to 2 play indexes 0 to 2 with A first, then items 3
        // and 4 play indexes 0 and 1 with B first.
        const int index = a_first ? item : item - half;
        const Seats seats = a_first ? Seats{options.names[0], options.names[1]}
                                    : Seats{options.names[1], options.names[0]};
        outcomes[static_cast<std::size_t>(item)] =
            play_match(seats, index, options.bot_timeout_ms, true, warnings);
      }
    });
  }
  // The workers hold references to locals of this function, and their results may be read only
  // after the join.
  for (std::thread& worker : workers) worker.join();

  Table table;
  // Setting the variable is enough, whatever its value.
  const bool log_rounds = std::getenv("ZEPRA_TOURNAMENT_LOG") != nullptr;
  for (int item = 0; item < options.matches; ++item) {
    const MatchOutcome& outcome = outcomes[static_cast<std::size_t>(item)];
    if (!outcome.failure.empty()) {
      err << outcome.failure << '\n';
      // The first failed match in order ends the command without a table, although the other
      // matches have been played by then.
      return bots::kBotFailureStatus;
    }
    for (std::size_t round = 0; log_rounds && round < outcome.rounds.size(); ++round) {
      const RoundEnd& end = outcome.rounds[round];
      err << "match " << item + 1 << " round " << round + 1 << ": A is player "
          << (item < half ? 1 : 2) << ", player " << end.crasher << " crashed"
          << (end.both ? " (both did)" : "") << " after " << end.steps << " steps\n";
    }
    add_match(table, outcome, item < half ? 1 : 2, item + 1);
  }

  char line[256];
  std::snprintf(line, sizeof line, "%s vs %s: %lld matches, %lld rounds, sides swapped after %d\n",
                names[0].c_str(), names[1].c_str(), table.matches, table.rounds, half);
  out << line;
  for (int side = 0; side < 2; ++side) {
    const SideTally& tally = table.sides[side];
    std::snprintf(line, sizeof line, "  %-10s won %5lld rounds (%5.1f%%), %lld matches\n",
                  names[static_cast<std::size_t>(side)].c_str(), tally.rounds_won,
                  percent(tally.rounds_won, table.rounds), tally.matches_won);
    out << line;
  }
  std::snprintf(line, sizeof line,
                "  draws      %5lld rounds (%5.1f%%), both crashed in one step\n", table.draws,
                percent(table.draws, table.rounds));
  out << line;
  std::snprintf(line, sizeof line, "  mean steps a round: %.1f\n",
                table.rounds > 0
                    ? static_cast<double>(table.steps) / static_cast<double>(table.rounds)
                    : 0.0);
  out << line;
  for (int side = 0; side < 2; ++side) {
    const Turning& turning = table.sides[side].turning;
    // The two shares have different bases: the first is out of all turns, the second only out of
    // the turns made before the cycles were walled apart.
    std::snprintf(line, sizeof line,
                  "  %s turned %lld times, %.1f%% followed by another turn within 3 steps; "
                  "before walled apart %lld times, %.1f%%\n",
                  names[static_cast<std::size_t>(side)].c_str(), turning.turns,
                  percent(turning.turned_again_soon, turning.turns), turning.turns_in_contact,
                  percent(turning.turned_again_soon_in_contact, turning.turns_in_contact));
    out << line;
  }
  for (int side = 0; side < 2; ++side) {
    const std::string decisions = decision_line(table.sides[side].times);
    if (decisions.empty()) continue;
    out << "  " << names[static_cast<std::size_t>(side)] << " " << decisions << '\n';
    // Where to look again: the match and the step of the round.
    const SideTally& tally = table.sides[side];
    // The player number is worked out again from the seating: A is player 1 up to match half, B
    // after it. With half 10, side B's slowest decision in match 12 was made as player 1.
    std::snprintf(line, sizeof line,
                  "  %s slowest decision: %.3f ms, match %d round %d step %lld (player %d)\n",
                  names[static_cast<std::size_t>(side)].c_str(),
                  static_cast<double>(tally.slowest.nanoseconds) / 1e6, tally.slowest_match,
                  tally.slowest.round, tally.slowest.step,
                  (tally.slowest_match <= half) == (side == 0) ? 1 : 2);
    out << line;
  }
  return services::kExitSuccess;
}

}  // namespace tournament
