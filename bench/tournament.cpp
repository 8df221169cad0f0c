// The tournament: rounds of the real game, in-process and headless, between
// two players named on the command line, with the arenas the game deals from
// its fixed random sequence. Each side plays player 1 in one half of the
// rounds and player 2 in the other, on the same arenas. Prints the rounds
// each side won, the double crashes (both probes hit in one step: the game
// gives the point to player 2, the table counts a draw) and the mean steps a
// round lasted.
//
//   zepra_tournament [--rounds N] [--threads T] [--bot-timeout MS] PLAYER_A PLAYER_B
//
// PLAYER is easy, normal, hard or baseline, or bot:COMMAND for a bot (see
// docs/bots.md), which is waited for as in a headless run; each thread and
// side runs a bot of its own. A bot that fails ends the tournament with
// status 3 and its reason. The two take turns at the polls (player 1 first
// on odd steps, as in the attract mode), so neither can keep the other from
// typing. With ZEPRA_TOURNAMENT_LOG set, each round's end goes to standard
// error. The work is split by rounds:
// each thread runs the game from its start and plays only every T-th round
// with the players, letting the others end at once with no key (both cycles
// meet in the corridor), so every thread count gives the same table.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bots/bot_player.hpp"
#include "game/game.hpp"
#include "game/game_state.hpp"
#include "hosts/common/players_from_options.hpp"
#include "keys/key_source.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"
#include "services/service_error.hpp"

namespace {

constexpr int kUsageError = 2;
constexpr std::string_view kBotPrefix = "bot:";

struct Tally {
  long long wins[2] = {0, 0};  // by side: A, B
  long long draws = 0;
  long long rounds = 0;
  long long steps = 0;
  std::string failure;  // why a bot ended this share early; empty if none did
  void add(const Tally& other) {
    if (failure.empty()) failure = other.failure;
    wins[0] += other.wins[0];
    wins[1] += other.wins[1];
    draws += other.draws;
    rounds += other.rounds;
    steps += other.steps;
  }
};

// Runs the game, answering its prompts, and lets the two players type in
// the rounds this thread plays.
class TournamentHost : public services::Host {
 public:
  TournamentHost(const game::GameState& state, int rounds, int thread, int threads,
                 bool a_is_player1, keys::KeySource& player1, keys::KeySource& player2,
                 Tally& tally)
      : state_(state),
        rounds_(rounds),
        thread_(thread),
        threads_(threads),
        a_is_player1_(a_is_player1),
        tally_(tally) {
    sources_[0] = &player1;
    sources_[1] = &player2;
  }

  void keep_pace(services::Machine& machine, services::PacePoint point) override {
    watch_round();
    // The crash too, so that a bot hears how its round ended.
    const bool in_play = state_.flow == game::FlowState::StepLoop ||
                         (state_.flow == game::FlowState::CrashSequence && round_ <= rounds_);
    if (!in_play || !playing_this_round()) return;
    keys::TypeAhead type_ahead(machine);
    const keys::HostMoment now = keys::HostMoment::at_pace(machine, point);
    // The two take turns at the poll of each step (player 1 first on odd
    // steps), so neither can keep the other from ever typing.
    const bool player2_first = now.before_poll && state_.flow == game::FlowState::StepLoop &&
                               (state_.steps_played - steps_before_) % 2 == 0;
    sources_[player2_first ? 1 : 0]->at_moment(now, machine, type_ahead);
    sources_[player2_first ? 0 : 1]->at_moment(now, machine, type_ahead);
  }

  void wait_for_input(services::Machine& machine) override {
    watch_round();
    if (state_.flow == game::FlowState::RoundStart && round_ >= rounds_) {
      throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
    }
    // Past the title without instructions; every prompt and the replay
    // question answered at once.
    const char answer = state_.flow == game::FlowState::TitleScreen      ? 'N'
                        : state_.flow == game::FlowState::ReplayQuestion ? 'Y'
                                                                         : '\r';
    machine.type_key(services::Keystroke::character(static_cast<std::uint8_t>(answer)));
  }

  void program_ended(const services::Machine&) override {}

 private:
  bool playing_this_round() const { return (round_ - 1) % threads_ == thread_; }

  void watch_round() {
    if (state_.flow == game::FlowState::StepLoop) {
      if (!in_round_) {
        in_round_ = true;
        ++round_;
      }
      return;
    }
    if (state_.flow != game::FlowState::CrashSequence || !in_round_) return;
    in_round_ = false;
    const long long steps = state_.steps_played - steps_before_;
    steps_before_ = state_.steps_played;
    if (!playing_this_round() || round_ > rounds_) return;
    ++tally_.rounds;
    tally_.steps += steps;
    // Both moved and probed before the game looked at player 1's probe.
    if (state_.crasher == 1 && state_.player2.probe_colour != 0) {
      ++tally_.draws;
      return;
    }
    const int winner = state_.crasher == 1 ? 2 : 1;
    const bool a_won = (winner == 1) == a_is_player1_;
    ++tally_.wins[a_won ? 0 : 1];
    if (std::getenv("ZEPRA_TOURNAMENT_LOG") != nullptr) {
      std::fprintf(stderr,
                   "round %d: A as player %d, player %d crashed at (%d,%d) after %lld steps\n",
                   round_, a_is_player1_ ? 1 : 2, state_.crasher,
                   state_.crasher == 1 ? state_.player1.x : state_.player2.x,
                   state_.crasher == 1 ? state_.player1.y : state_.player2.y, steps);
    }
  }

  const game::GameState& state_;
  int rounds_;
  int thread_;
  int threads_;
  bool a_is_player1_;
  Tally& tally_;
  keys::KeySource* sources_[2];
  int round_ = 0;
  bool in_round_ = false;
  long long steps_before_ = 0;
};

// One half: `rounds` rounds with A as player 1 (or as player 2), this
// thread's share of them.
// Warnings of the bots' ignored answers, from any thread, a line at a time.
class SharedWarnings : public std::streambuf {
 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    line_ += static_cast<char>(c);
    if (c == '\n') {
      static std::mutex mutex;
      const std::lock_guard<std::mutex> lock(mutex);
      std::cerr << line_ << std::flush;
      line_.clear();
    }
    return c;
  }

 private:
  std::string line_;
};

// A player by name: a level of the computer, the baseline, or bot:COMMAND.
std::unique_ptr<keys::KeySource> make_player(const std::string& name, const game::GameState& state,
                                             int player, int bot_timeout_ms,
                                             std::ostream& warnings) {
  if (!name.starts_with(kBotPrefix)) {
    return hosts::common::player_source(name, state, player, false, /*in_pair=*/true);
  }
  bots::BotSettings settings;
  settings.player = player;
  settings.command = name.substr(kBotPrefix.size());
  settings.pace = bots::BotPace::WaitForAnswers;
  settings.timeout = std::chrono::milliseconds(bot_timeout_ms);
  return std::make_unique<bots::BotPlayer>(settings, state, warnings);
}

Tally play_half(const std::string& a, const std::string& b, bool a_is_player1, int rounds,
                int thread, int threads, int bot_timeout_ms) {
  game::GameState state;
  const std::string& first = a_is_player1 ? a : b;
  const std::string& second = a_is_player1 ? b : a;
  SharedWarnings shared;
  std::ostream warnings(&shared);
  Tally tally;
  try {
    std::unique_ptr<keys::KeySource> player1 =
        make_player(first, state, 1, bot_timeout_ms, warnings);
    std::unique_ptr<keys::KeySource> player2 =
        make_player(second, state, 2, bot_timeout_ms, warnings);
    TournamentHost host(state, rounds, thread, threads, a_is_player1, *player1, *player2, tally);
    services::Machine machine(host);
    try {
      game::run_game(machine, state);
    } catch (const services::ProgramEnd& end) {
      // A bot that failed ends its share with its reason; the host's own
      // end (all rounds played) has none.
      if (!end.message.empty()) tally.failure = end.message;
    }
  } catch (const bots::ChildError& error) {
    tally.failure = std::string("zepra: cannot start a bot: ") + error.what();
  }
  return tally;
}

int usage(const char* message) {
  std::fprintf(stderr,
               "zepra: %s\nusage: zepra_tournament [--rounds N] [--threads T] [--bot-timeout MS] "
               "PLAYER_A PLAYER_B\n"
               "  PLAYER: easy, normal, hard, baseline, or bot:COMMAND (a bot, docs/bots.md)\n",
               message);
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1000;
  int threads = 4;
  int bot_timeout_ms = 2000;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if ((word == "--rounds" || word == "--threads" || word == "--bot-timeout") && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value < 1 || value > 1'000'000) return usage("bad number");
      (word == "--rounds"    ? rounds
       : word == "--threads" ? threads
                             : bot_timeout_ms) = static_cast<int>(value);
    } else if (word == "--help") {
      usage("plays rounds between two players");
      return 0;
    } else {
      names.push_back(word);
    }
  }
  if (names.size() != 2) return usage("name two players");
  game::GameState probe;
  for (const std::string& name : names) {
    if (name.starts_with(kBotPrefix)) {
      if (name.size() == kBotPrefix.size()) return usage("bot: needs a command");
      continue;
    }
    if (!hosts::common::player_source(name, probe, 1)) {
      return usage(("unknown player " + name).c_str());
    }
  }
  if (threads > 64) threads = 64;

  // Sides swapped halfway: the first half has A as player 1.
  const int half[2] = {(rounds + 1) / 2, rounds / 2};
  std::vector<Tally> tallies(static_cast<std::size_t>(2 * threads));
  std::vector<std::thread> workers;
  for (int side = 0; side < 2; ++side) {
    for (int thread = 0; thread < threads; ++thread) {
      Tally& tally = tallies[static_cast<std::size_t>(side * threads + thread)];
      workers.emplace_back([&, side, thread] {
        tally =
            play_half(names[0], names[1], side == 0, half[side], thread, threads, bot_timeout_ms);
      });
    }
  }
  for (std::thread& worker : workers) worker.join();
  Tally total;
  for (const Tally& tally : tallies) total.add(tally);
  if (!total.failure.empty()) {
    std::fprintf(stderr, "%s\n", total.failure.c_str());
    return bots::kBotFailureStatus;
  }

  const double n = total.rounds > 0 ? static_cast<double>(total.rounds) : 1.0;
  std::printf("%s vs %s: %lld rounds, sides swapped after %d\n", names[0].c_str(), names[1].c_str(),
              total.rounds, half[0]);
  std::printf("  %-10s won %5lld  (%5.1f%%)\n", names[0].c_str(), total.wins[0],
              100.0 * static_cast<double>(total.wins[0]) / n);
  std::printf("  %-10s won %5lld  (%5.1f%%)\n", names[1].c_str(), total.wins[1],
              100.0 * static_cast<double>(total.wins[1]) / n);
  std::printf("  draws      %9lld  (%5.1f%%)  both crashed in one step\n", total.draws,
              100.0 * static_cast<double>(total.draws) / n);
  std::printf("  mean steps a round: %.1f\n", static_cast<double>(total.steps) / n);
  return 0;
}
