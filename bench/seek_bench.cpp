// Seeking in a replay: what End costs from the start of a recording of 20
// rounds and of 10,000 rounds. A seek is a silent run: the recording's keys
// typed at every call, nothing paced, shown or sounded, up to the first
// pace point at or after the target, as the window and the page run it;
// it starts from the last checkpoint before the target (a round's start
// prompt kept when the recording was mapped), or, for comparison, from the
// start of the recording. Also the map of a recording, made once when a
// replay opens.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/game.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/replay_checkpoints.hpp"
#include "hosts/common/replay_index.hpp"
#include "hosts/common/replay_seek.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_player.hpp"
#include "services/machine.hpp"

namespace bench {
namespace {

// Matches of ten rounds nobody steers, `rounds` rounds in all.
std::string unsteered_rounds(int rounds) {
  std::string text = "idle\nkey N\n";
  for (int round = 1; round <= rounds; ++round) {
    text += "idle\nkey Enter\n";
    if (round % 10 == 0) text += round < rounds ? "idle\nkey Y\n" : "idle\nkey N\n";
  }
  return text;
}

// The silent part of a seek: the script types, nothing else, until the
// target, where the run stops (a window would show and sound from there).
class SilentSeekHost : public services::Host {
 public:
  SilentSeekHost(const hosts::common::Script& script, hosts::common::SeekTarget target)
      : player_(script, outputs_), target_(target) {}
  void resume_at(const hosts::common::ScriptPlayer::Position& position) {
    player_.resume_at(position);
  }
  void keep_pace(services::Machine& machine, services::PacePoint point) override {
    if (target_.reached({machine.moments(), machine.polls(), machine.now_ns()})) {
      throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
    }
    player_.play(machine, keys::HostMoment::at_pace(machine, point));
  }
  void wait_for_input(services::Machine& machine) override {
    player_.play(machine, keys::HostMoment::at_rest(machine));
  }
  void program_ended(const services::Machine&) override {}

 private:
  hosts::common::MemorySink outputs_;
  hosts::common::ScriptPlayer player_;
  hosts::common::SeekTarget target_;
};

void BM_SeekToTheEnd(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  const hosts::common::Script script =
      hosts::common::parse_script(unsteered_rounds(rounds), "long.txt");
  const hosts::common::ReplayIndex index = hosts::common::index_replay(script);
  if (index.rounds.size() != static_cast<std::size_t>(rounds)) {
    state.SkipWithError("the recording does not have the rounds it should");
    return;
  }
  const hosts::common::SeekTarget end =
      *hosts::common::target_for(hosts::common::ReplayControl::FinalScore, index, {0, 0, 0});
  for (auto _ : state) {
    SilentSeekHost host(script, end);
    services::Machine machine(host);
    game::GameState game_state;
    const hosts::common::RunEnd run =
        hosts::common::run_to_end([&] { game::run_game(machine, game_state); });
    if (machine.moments() != index.final_moment()) {
      state.SkipWithError("the seek did not land on the final score");
      break;
    }
    benchmark::DoNotOptimize(run.exit_status);
  }
  state.SetLabel(std::to_string(rounds) + " rounds");
}
BENCHMARK(BM_SeekToTheEnd)->Arg(20)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A seek as the run makes it: from the last checkpoint before `end`.
void seek_from_a_checkpoint(benchmark::State& state, const hosts::common::Script& script,
                            const hosts::common::ReplayIndex& index,
                            const hosts::common::SeekTarget& end, const std::string& label) {
  const hosts::common::ReplayCheckpoint* from = hosts::common::checkpoint_for(index, end);
  if (from == nullptr) {
    state.SkipWithError("the recording has no checkpoint before its end");
    return;
  }
  for (auto _ : state) {
    SilentSeekHost host(script, end);
    host.resume_at(from->player);
    services::Machine machine(host);
    machine.restore(from->machine);
    game::GameState game_state = from->state;
    const hosts::common::RunEnd run =
        hosts::common::run_to_end([&] { game::resume_at_start_prompt(machine, game_state); });
    if (machine.moments() != end.value) {
      state.SkipWithError("the seek did not land where it was going");
      break;
    }
    benchmark::DoNotOptimize(run.exit_status);
  }
  state.SetLabel(label + ", from round " + std::to_string(from->round + 1));
}

void BM_SeekToTheEndFromACheckpoint(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  const hosts::common::Script script =
      hosts::common::parse_script(unsteered_rounds(rounds), "long.txt");
  const hosts::common::ReplayIndex index = hosts::common::index_replay(script);
  const hosts::common::SeekTarget end =
      *hosts::common::target_for(hosts::common::ReplayControl::FinalScore, index, {0, 0, 0});
  seek_from_a_checkpoint(state, script, index, end, std::to_string(rounds) + " rounds");
}
// The longest way from a checkpoint: to the start prompt of the round just
// before the next one kept.
void BM_SeekFarthestFromACheckpoint(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  const hosts::common::Script script =
      hosts::common::parse_script(unsteered_rounds(rounds), "long.txt");
  const hosts::common::ReplayIndex index = hosts::common::index_replay(script);
  const std::vector<hosts::common::ReplayCheckpoint>& kept = index.checkpoints.kept();
  const std::size_t round = kept.size() < 2 ? 0 : kept.back().round - 1;
  const hosts::common::SeekTarget target =
      hosts::common::SeekTarget::at_moment(index.rounds.at(round).start.moment);
  seek_from_a_checkpoint(state, script, index, target,
                         std::to_string(rounds) + " rounds, to round " + std::to_string(round + 1));
}
BENCHMARK(BM_SeekFarthestFromACheckpoint)->Arg(10'000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SeekToTheEndFromACheckpoint)->Arg(20)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_IndexRecording(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  const hosts::common::Script script =
      hosts::common::parse_script(unsteered_rounds(rounds), "long.txt");
  for (auto _ : state) {
    const hosts::common::ReplayIndex index = hosts::common::index_replay(script);
    benchmark::DoNotOptimize(index.rounds.data());
  }
  state.SetLabel(std::to_string(rounds) + " rounds");
}
BENCHMARK(BM_IndexRecording)->Arg(20)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
