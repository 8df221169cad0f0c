// The replay's map, made by one silent run of the recording.
#include "hosts/common/replay_index.hpp"

#include <algorithm>

#include "game/game.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script_player.hpp"
#include "services/machine.hpp"

namespace hosts::common {

namespace {

// Shots and dumps of a script being mapped go nowhere.
class NoOutputs : public OutputSink {
 public:
  void write(const std::string&, std::string_view) override {}
};

// Plays the script as the headless host does (the same calls, the same
// keys) and notes the places the game passes, reading them off the game
// state at the pace point before each poll.
class IndexingHost : public services::Host {
 public:
  IndexingHost(const Script& script, const game::GameState& state, ReplayIndex& index,
               const std::function<void()>& now_and_then)
      : player_(script, outputs_), state_(state), index_(index), now_and_then_(now_and_then) {}

  void keep_pace(services::Machine& machine, services::PacePoint point) override {
    // The place is noted before the script plays at this poll, because a checkpoint must hold the
    // script's position from before that play.
    if (point == services::PacePoint::KeyPoll) note_place(machine);
    serve(machine, keys::HostMoment::at_pace(machine, point));
  }
  void wait_for_input(services::Machine& machine) override {
    // Read before serve(), so a script that plays its last key in this very call does not end the
    // run yet; the game first gets to take that key.
    const bool script_done = player_.finished();
    serve(machine, keys::HostMoment::at_rest(machine));
    if (script_done && machine.keys_waiting() == 0 && !machine.break_note()) {
      // Nothing is left that could end the wait, so the exception leaves run_game from inside this
      // host call.
      throw services::ProgramEnd{
          services::ProgramEnd::Reason::HostStopped, services::kExitSuccess, {}};
    }
  }
  void program_ended(const services::Machine&) override {}

 private:
  void serve(services::Machine& machine, const keys::HostMoment& now) {
    // Overwritten at every pace point and wait, so when the run ends it holds the last place the
    // host was called at.
    index_.end = place_of(machine);
    player_.play(machine, now);
  }
  static ReplayPlace place_of(const services::Machine& machine) {
    return {machine.moments(), machine.polls(), machine.now_ns()};
  }
  void note_place(const services::Machine& machine) {
    // The prompt is polled many times, but rounds_started exceeds the noted rounds only at its
    // first poll; the push_back below evens them.
    if (state_.flow == game::FlowState::RoundStart &&
        static_cast<std::size_t>(state_.rounds_started) > index_.rounds.size()) {
      // Every crash gives a point, so only a match's first round starts
      // from 0 : 0 (after a won match, or one abandoned with "R").
      if (state_.scores.player1 == 0 && state_.scores.player2 == 0) ++match_;
      // The size before the push_back is the new round's 0-based index, which the checkpoint must
      // share with its entry in `rounds`.
      const std::size_t round = index_.rounds.size();
      if (index_.checkpoints.wants(round)) {
        index_.checkpoints.keep(checkpoint_at_start_prompt(round, machine, state_, player_));
      }
      index_.rounds.push_back(
          {place_of(machine), match_, state_.scores.player1, state_.scores.player2});
      if (now_and_then_ && index_.rounds.size() % kRoundsBetweenTurns == 0) now_and_then_();
      return;
    }
    // Only the first poll of a match's closing question is noted; later ones find this match
    // already last in the list.
    if (state_.flow == game::FlowState::ReplayQuestion &&
        (index_.match_ends.empty() || index_.match_ends.back().match != match_)) {
      index_.match_ends.push_back(
          {place_of(machine), match_, state_.scores.player1, state_.scores.player2});
    }
  }

  // Declared before player_, which is constructed with it: members are made in this order and
  // destroyed in reverse.
  NoOutputs outputs_;
  ScriptPlayer player_;
  const game::GameState& state_;
  ReplayIndex& index_;
  const std::function<void()>& now_and_then_;
  int match_ = 0;
};

}  // namespace

// Runs the whole game once with no real-time waiting. The host refers to `state`, which run_game
// changes, and to `index`, which it fills, so both are made before it and outlive it.
ReplayIndex index_replay(const Script& script, const std::function<void()>& now_and_then) {
  ReplayIndex index;
  game::GameState state;
  IndexingHost host(script, state, index, now_and_then);
  services::Machine machine(host);
  const RunEnd run = run_to_end([&] { game::run_game(machine, state); });
  index.exit_status = run.exit_status;
  return index;
}

// Finds the first round starting after `moment` and steps back one, which needs the rounds in
// ascending order. With starts at 10, 50 and 90, moment 50 gives index 1 and moment 5 gives
// nullopt.
std::optional<std::size_t> ReplayIndex::round_at(std::uint64_t moment) const {
  const auto after = std::upper_bound(
      rounds.begin(), rounds.end(), moment,
      [](std::uint64_t wanted, const IndexedRound& round) { return wanted < round.start.moment; });
  if (after == rounds.begin()) return std::nullopt;
  return static_cast<std::size_t>(after - rounds.begin()) - 1;
}

// A round's entry holds the score it started with, so the point won in a match's last round shows
// only from the match end's own moment on. Before the first round the score is 0 : 0.
std::pair<int, int> ReplayIndex::scores_at(std::uint64_t moment) const {
  const std::optional<std::size_t> round = round_at(moment);
  if (!round) return {0, 0};
  const IndexedRound& playing = rounds[*round];
  for (const IndexedMatchEnd& ended : match_ends) {
    if (ended.match == playing.match && ended.final_score.moment <= moment) {
      return {ended.player1_score, ended.player2_score};
    }
  }
  return {playing.player1_score, playing.player2_score};
}

// Without a finished match this falls back to the last place the run reached.
std::uint64_t ReplayIndex::final_moment() const {
  return match_ends.empty() ? end.moment : match_ends.back().final_score.moment;
}

// Rounds are counted from 1 here, so index 0 of 12 rounds at the start reads "round 1 of 12, 0 :
// 0".
std::string describe_place(const ReplayIndex& index, std::uint64_t moment) {
  const std::optional<std::size_t> round = index.round_at(moment);
  if (!round) return "title";
  const auto [player1, player2] = index.scores_at(moment);
  return "round " + std::to_string(*round + 1) + " of " + std::to_string(index.rounds.size()) +
         ", " + std::to_string(player1) + " : " + std::to_string(player2);
}

}  // namespace hosts::common
