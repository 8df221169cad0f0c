// One tournament match on the real headless run.
#include "tournament/match_play.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "bots/bot_player.hpp"
#include "game/game_state.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/players_from_options.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/headless/headless_session.hpp"
#include "keys/key_source.hpp"
#include "players/level.hpp"
#include "players/step_model.hpp"
#include "players/territory.hpp"
#include "run/run.hpp"
#include "services/exit_status.hpp"

namespace tournament {

namespace {

constexpr std::string_view kBotPrefix = "bot:";
// Start prompts enough for the longest match (19 rounds); the ones a match
// does not need are answered at the replay question, which ignores Space.
constexpr int kStartPrompts = 20;

bool is_bot(const std::string& name) {
  return name.starts_with(kBotPrefix);
}
std::string bot_command(const std::string& name) {
  return name.substr(kBotPrefix.size());
}
bool is_level(const std::string& name) {
  return players::parse_level(name).has_value();
}

// The players of a match, made where the command line makes them and added
// in the same order (player 1's first). Two computers (or the baseline)
// take turns at the polls, as --computer both does.
hosts::common::ExtraPlayers make_players(const Seats& seats, const game::GameState& state,
                                         int bot_timeout_ms, std::ostream& warnings) {
  const std::string* names[2] = {&seats.player1, &seats.player2};
  hosts::common::PlayerChoice choice;
  choice.bot_timeout_ms = bot_timeout_ms;
  for (int player = 1; player <= 2; ++player) {
    const std::string& name = *names[player - 1];
    if (is_bot(name)) choice.bots.emplace_back(player, bot_command(name));
  }
  if (choice.bots.empty()) {
    hosts::common::ExtraPlayers players;
    players.sources.push_back(hosts::common::pair_source(seats.player1, seats.player2, state));
    if (!players.sources.back()) throw std::invalid_argument("unknown player");
    return players;
  }
  if (choice.bots.size() == 1) {
    const int other = choice.bots.front().first == 1 ? 2 : 1;
    const std::string& name = *names[other - 1];
    if (is_level(name)) {
      // Exactly `--computer N --level NAME --bot M COMMAND`.
      choice.computer = std::to_string(other);
      choice.level = name;
      return hosts::common::players_from_options(choice, state, bots::BotPace::WaitForAnswers,
                                                 warnings);
    }
    // The baseline, which the command line does not offer: in its place.
    hosts::common::ExtraPlayers players =
        hosts::common::players_from_options(choice, state, bots::BotPace::WaitForAnswers, warnings);
    std::unique_ptr<keys::KeySource> source = hosts::common::player_source(name, state, other);
    if (!source) throw std::invalid_argument("unknown player " + name);
    players.sources.insert(other == 1 ? players.sources.begin() : players.sources.end(),
                           std::move(source));
    return players;
  }
  return hosts::common::players_from_options(choice, state, bots::BotPace::WaitForAnswers,
                                             warnings);
}

// The one player the run is given: it passes every call on to the players
// (in their order) once the skipped matches are over, notes how each round
// of the match ended, and times the computer's decisions.
class MatchWatch final : public keys::KeySource {
 public:
  MatchWatch(const game::GameState& state, int skipped,
             std::vector<std::unique_ptr<keys::KeySource>> players, std::vector<int> timed,
             MatchOutcome& outcome)
      : state_(state),
        skipped_(skipped),
        players_(std::move(players)),
        timed_(std::move(timed)),
        outcome_(outcome) {}

  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override {
    watch(machine);
    if (replay_questions_ != skipped_) return;
    const bool in_play = now.before_poll && state_.flow == game::FlowState::StepLoop;
    for (std::size_t i = 0; i < players_.size(); ++i) {
      const int timed_player = timed_[i];
      // The computer decides only with nothing typed before it.
      if (!in_play || timed_player == 0 || machine.keys_waiting() > 0) {
        players_[i]->at_moment(now, machine, sink);
        continue;
      }
      const auto start = std::chrono::steady_clock::now();
      players_[i]->at_moment(now, machine, sink);
      const auto took = std::chrono::steady_clock::now() - start;
      const std::int64_t nanoseconds =
          std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
      outcome_.times.player[timed_player - 1].push_back(nanoseconds);
      SlowestDecision& slowest = outcome_.times.slowest[timed_player - 1];
      if (nanoseconds > slowest.nanoseconds) {
        slowest = {nanoseconds, static_cast<int>(outcome_.rounds.size()) + 1,
                   state_.steps_played - steps_at_start_ + 1};
      }
    }
  }

 private:
  void watch(const services::Machine& machine) {
    const game::FlowState flow = state_.flow;
    if (flow == game::FlowState::StepLoop && replay_questions_ == skipped_ &&
        state_.steps_played != last_step_) {
      last_step_ = state_.steps_played;
      note_course(0, state_.player1.direction, machine);
      note_course(1, state_.player2.direction, machine);
    }
    if (flow != last_flow_) {
      if (flow == game::FlowState::ReplayQuestion) ++replay_questions_;
      if (flow == game::FlowState::StepLoop) {
        steps_at_start_ = state_.steps_played;
        for (CourseWatch& course : courses_) course = {};
      }
      if (flow == game::FlowState::CrashSequence && last_flow_ == game::FlowState::StepLoop &&
          replay_questions_ == skipped_) {
        RoundEnd end;
        end.crasher = state_.crasher;
        // Both moved and probed before the game looked at player 1's probe.
        end.both = state_.crasher == 1 && state_.player2.probe_colour != 0;
        end.steps = state_.steps_played - steps_at_start_;
        outcome_.rounds.push_back(end);
      }
      last_flow_ = flow;
    }
  }

  // Steps count within the match; a turn is a change of direction seen
  // between two steps.
  struct CourseWatch {
    int direction = 0;
    long long last_turn = -100;
    bool last_turn_in_contact = false;
  };
  void note_course(int cycle, int direction, const services::Machine& machine) {
    CourseWatch& course = courses_[cycle];
    const long long step = state_.steps_played;
    if (course.direction != 0 && direction != course.direction) {
      Turning& turning = outcome_.turning[cycle];
      const bool in_contact = !walled_apart(machine);
      ++turning.turns;
      if (in_contact) ++turning.turns_in_contact;
      // The turn before this one was followed soon by this one.
      if (step - course.last_turn <= kSoon) {
        ++turning.turned_again_soon;
        if (in_contact && course.last_turn_in_contact) ++turning.turned_again_soon_in_contact;
      }
      course.last_turn = step;
      course.last_turn_in_contact = in_contact;
    }
    course.direction = direction;
  }
  bool walled_apart(const services::Machine& machine) {
    const players::Position position = players::Position::from_game(machine.display(), state_);
    return meter_.measure(position.board, position.cycles).separated;
  }
  static constexpr long long kSoon = 3;

  const game::GameState& state_;
  int skipped_;
  CourseWatch courses_[2];
  players::TerritoryMeter meter_;
  long long last_step_ = -1;
  std::vector<std::unique_ptr<keys::KeySource>> players_;
  std::vector<int> timed_;  // per player source: the cycle whose decisions are timed, or 0
  MatchOutcome& outcome_;
  game::FlowState last_flow_ = game::FlowState::TitleScreen;
  int replay_questions_ = 0;
  long long steps_at_start_ = 0;
};

}  // namespace

bool known_player(const std::string& name) {
  if (is_bot(name)) return name.size() > kBotPrefix.size();
  game::GameState state;
  return hosts::common::player_source(name, state, 1) != nullptr;
}

std::string match_script(int skipped) {
  std::string script = "key N\n";
  for (int match = 0; match < skipped; ++match) {
    for (int round = 0; round < kStartPrompts; ++round) script += "idle\nkey Space\n";
    script += "idle\nkey Y\n";
  }
  for (int round = 0; round < kStartPrompts; ++round) script += "idle\nkey Space\n";
  script += "idle\nkey N\n";
  return script;
}

MatchOutcome play_match(const Seats& seats, int index, int bot_timeout_ms, bool time_decisions,
                        std::ostream& warnings, std::ostream* trace) {
  for (const std::string* name : {&seats.player1, &seats.player2}) {
    if (!known_player(*name)) throw std::invalid_argument("unknown player " + *name);
  }
  MatchOutcome outcome;
  std::optional<hosts::common::StreamTextOut> trace_out;
  run::RunSettings settings;
  if (trace != nullptr) settings.trace = &trace_out.emplace(*trace);
  run::Run run(settings);
  hosts::common::ExtraPlayers players;
  try {
    players = make_players(seats, run.state(), bot_timeout_ms, warnings);
  } catch (const hosts::common::BotStartError& error) {
    outcome.failure = error.what();
    return outcome;
  }
  // Which source steers which cycle, for timing the computer's decisions:
  // one source a cycle, player 1's first, unless two computers share one
  // (the pair, not timed).
  std::vector<int> timed;
  const bool bots[2] = {is_bot(seats.player1), is_bot(seats.player2)};
  for (std::size_t i = 0; i < players.sources.size(); ++i) {
    const bool one_a_cycle = players.sources.size() == 2;
    timed.push_back(time_decisions && one_a_cycle && !bots[i] ? static_cast<int>(i) + 1 : 0);
  }
  const int skipped = 2 * index;
  run.add_player(std::make_unique<MatchWatch>(run.state(), skipped, std::move(players.sources),
                                              std::move(timed), outcome));
  const std::vector<bots::BotPlayer*> started = players.bots;
  run.when_over([started] {
    for (bots::BotPlayer* bot : started) bot->end();
  });
  const hosts::common::Script script = hosts::common::parse_script(match_script(skipped), "match");
  hosts::common::MemorySink outputs;
  const hosts::headless::HeadlessResult result = hosts::headless::run_script(run, script, outputs);
  if (result.exit_status == bots::kBotFailureStatus) outcome.failure = result.error_line;
  if (result.exit_status != services::kExitSuccess && outcome.failure.empty()) {
    outcome.failure = result.error_line.empty() ? "the match ended early" : result.error_line;
  }
  return outcome;
}

}  // namespace tournament
