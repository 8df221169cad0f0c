// Seeking from a replay's checkpoints: a run restored at a round's start
// prompt goes on exactly as the straight replay went on from there (the
// same picture, the same tones, the same calls), whichever way the seek
// went, and the checkpoints of a long recording stay few and evenly spread.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/replay_checkpoints.hpp"
#include "hosts/common/replay_index.hpp"
#include "hosts/common/replay_seek.hpp"
#include "hosts/common/screen_render.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/take_over.hpp"
#include "hosts/common/text_out.hpp"
#include "keys/host_moment.hpp"
#include "run/run.hpp"
#include "services/machine.hpp"

namespace {

using hosts::common::ReplayCheckpoint;
using hosts::common::ReplayCheckpoints;
using hosts::common::ReplayPlace;
using hosts::common::RunAgainTo;
using hosts::common::SeekTarget;
using keys::HostMoment;
using services::Machine;

// Two matches with keys in every round; every third round ends in a wait
// of 400 polls that runs on into the next round's start prompt, so a
// checkpoint finds the script in the middle of a command.
std::string steered_matches() {
  std::string text = "idle\nkey N\n";
  for (int round = 1; round <= 20; ++round) {
    text += "idle\nkey Enter\nwait 3\nkey 8\nwait 4\nkey 6\n";
    if (round % 3 == 0) text += "wait 400\n";
    if (round == 10) text += "idle\nkey Y\n";
  }
  return text + "idle\nkey N\n";
}

// What a person sees and hears at one host call.
struct Seen {
  std::vector<std::uint32_t> pixels;
  std::vector<std::int64_t> tones;  // start, end and divisor of each kept tone
  std::uint64_t first_tone = 0;

  bool operator==(const Seen&) const = default;
};

Seen seen_on(const Machine& machine) {
  Seen seen{
      hosts::common::render_rgb(machine.display()).pixels, {}, machine.speaker().first_sequence()};
  for (const services::ToneSpan& tone : machine.speaker().timeline()) {
    seen.tones.insert(seen.tones.end(), {tone.start_ns, tone.end_ns, tone.divisor});
  }
  return seen;
}

// A replay's host as far as seeking goes: the recording types through the
// run, a seek is asked at a given moment of the first run that gets there,
// and at every call it notes what is seen where a seek landed and the first
// moment of each run (a run from a checkpoint begins there, not at 1).
class ReplayHost final : public services::Host {
 public:
  ReplayHost(run::Run& run, const hosts::common::Script& script) : run_(run), script_(script) {
    player_.emplace(script_, outputs_);
    keys_.follow(*player_);
    run_.add_host_source(keys_);
  }

  // At the first call at or past `moment`, the replay is asked to go to `target`.
  void seek_at(std::uint64_t moment, SeekTarget target) { seeks_.push_back({moment, target}); }
  // What is seen at the call of `moment` (a straight replay's view).
  void look_at(std::uint64_t moment) { looks_.emplace(moment, std::nullopt); }

  // Opens the replay at `target`, as --from does.
  void open_at(const SeekTarget& target) {
    if (const ReplayCheckpoint* from = run_.open_at(target)) player_->resume_at(from->player);
  }

  void started_again(const RunAgainTo& again) {
    player_.emplace(script_, outputs_);
    if (again.from != nullptr) player_->resume_at(again.from->player);
    run_.run_silently_to(again.target);
    first_moments.push_back(0);
  }

  void keep_pace(Machine& machine, services::PacePoint point) override {
    const HostMoment now = HostMoment::at_pace(machine, point);
    run_.call_began(now);
    if (first_moments.back() == 0) first_moments.back() = machine.moments();
    bool landed = false;
    const bool silent = run_.passes_silently(machine, landed);
    if (landed) landings.push_back({machine.moments(), seen_on(machine)});
    const auto look = looks_.find(machine.moments());
    if (!silent && look != looks_.end()) look->second = seen_on(machine);
    if (!silent && next_seek_ < seeks_.size() && machine.moments() >= seeks_[next_seek_].first) {
      std::optional<SeekTarget> asked = seeks_[next_seek_++].second;
      bool take_over = false;
      run_.act_on_seek({machine.moments(), machine.polls(), machine.now_ns()}, asked, take_over);
    }
    run_.sources_type(now, machine);
  }
  void wait_for_input(Machine& machine) override {
    const bool done = player_->finished();
    const HostMoment now = HostMoment::at_rest(machine);
    run_.call_began(now);
    run_.sources_type(now, machine);
    if (done && machine.keys_waiting() == 0 && !machine.break_note()) {
      throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
    }
  }
  void program_ended(const Machine&) override {}

  struct Landing {
    std::uint64_t moment;
    Seen seen;
  };
  std::vector<Landing> landings;
  std::vector<std::uint64_t> first_moments{0};
  std::map<std::uint64_t, std::optional<Seen>> looks() const { return looks_; }

 private:
  run::Run& run_;
  const hosts::common::Script& script_;
  hosts::common::MemorySink outputs_;
  std::optional<hosts::common::ScriptPlayer> player_;
  hosts::common::UntilTakenOver keys_;
  std::vector<std::pair<std::uint64_t, SeekTarget>> seeks_;
  std::size_t next_seek_ = 0;
  std::map<std::uint64_t, std::optional<Seen>> looks_;
};

struct Played {
  std::string trace;
  std::vector<ReplayHost::Landing> landings;
  std::vector<std::uint64_t> first_moments;
  std::map<std::uint64_t, std::optional<Seen>> looks;
};

// Plays the replay of `script` with `seeks` (moment asked at, target),
// looking at `looks`, resuming from the index's checkpoints when asked.
Played play(const hosts::common::Script& script, const hosts::common::ReplayIndex& index,
            const std::vector<std::pair<std::uint64_t, SeekTarget>>& seeks,
            const std::vector<std::uint64_t>& looks, bool with_trace, bool with_checkpoints) {
  hosts::common::StringTextOut trace;
  run::RunSettings settings;
  if (with_trace) settings.trace = &trace;
  run::Run run(settings);
  ReplayHost host(run, script);
  if (with_checkpoints) run.resume_seeks_from(index);
  for (const auto& [moment, target] : seeks) host.seek_at(moment, target);
  for (const std::uint64_t moment : looks) host.look_at(moment);
  run.play(host, [&host](const RunAgainTo& again) { host.started_again(again); });
  return {trace.text(), host.landings, host.first_moments, host.looks()};
}

class ReplayCheckpointSeek : public ::testing::Test {
 protected:
  const hosts::common::Script script = hosts::common::parse_script(steered_matches(), "two.txt");
  const hosts::common::ReplayIndex index = hosts::common::index_replay(script);

  std::uint64_t round_start(std::size_t round) const { return index.rounds.at(round).start.moment; }
  const ReplayPlace& round_place(std::size_t round) const { return index.rounds.at(round).start; }

  // Every landing of `seeking` shows and sounds what the straight replay
  // does at that moment.
  void expect_straight_views(const Played& seeking) const {
    std::vector<std::uint64_t> moments;
    for (const ReplayHost::Landing& landing : seeking.landings) moments.push_back(landing.moment);
    const Played straight = play(script, index, {}, moments, false, false);
    for (const ReplayHost::Landing& landing : seeking.landings) {
      const std::optional<Seen>& expected = straight.looks.at(landing.moment);
      ASSERT_TRUE(expected.has_value()) << "the straight replay has no call " << landing.moment;
      EXPECT_TRUE(landing.seen == *expected)
          << "the seek that landed at moment " << landing.moment
          << " does not show and sound what the straight replay does there";
    }
  }
};

TEST_F(ReplayCheckpointSeek, AShortRecordingKeepsEveryRoundsStartPrompt) {
  ASSERT_EQ(index.rounds.size(), 20u);
  ASSERT_EQ(index.checkpoints.kept().size(), 20u);
  for (std::size_t round = 0; round < 20; ++round) {
    EXPECT_EQ(index.checkpoints.kept()[round].place.moment, round_start(round));
  }
}

TEST_F(ReplayCheckpointSeek, SeeksBackAndAheadLandOnTheStraightReplayFromTheNearestCheckpoint) {
  const std::uint64_t late = round_start(15) + 40;
  // Back to a round's start, back by time into the middle of a round, back
  // to the title (no checkpoint before it: from the start), and ahead from
  // the title past many rounds.
  const std::vector<std::pair<std::uint64_t, SeekTarget>> seeks{
      {late, SeekTarget::at_moment(round_start(3))},
      {round_start(3) + 30, SeekTarget::at_time(round_place(1).emulated_ns + 700'000'000)},
      {round_start(1) + 60, SeekTarget::at_moment(2)},
      {8, SeekTarget::at_moment(round_start(18) + 25)},
  };
  const Played seeking = play(script, index, seeks, {}, false, true);
  ASSERT_EQ(seeking.landings.size(), 4u);
  expect_straight_views(seeking);
  // Each rerun began where its checkpoint stands: round 3's prompt, round
  // 1's (the last before the instant), the very start, round 18's.
  EXPECT_EQ(seeking.first_moments,
            (std::vector<std::uint64_t>{1, round_start(3), round_start(1), 1, round_start(18)}));
  EXPECT_EQ(seeking.landings[0].moment, round_start(3));
  EXPECT_EQ(seeking.landings[2].moment, 2u);
  EXPECT_EQ(seeking.landings[3].moment, round_start(18) + 25);
}

TEST_F(ReplayCheckpointSeek, AReplayWatchedWithSeeksAcrossCheckpointsLeavesTheStraightTrace) {
  const std::string straight = play(script, index, {}, {}, true, false).trace;
  const std::vector<std::pair<std::uint64_t, SeekTarget>> seeks{
      {round_start(12) + 10, SeekTarget::at_moment(round_start(4) + 3)},
      {round_start(6), SeekTarget::at_time(round_place(2).emulated_ns + 300'000'000)},
      {round_start(3), SeekTarget::at_moment(round_start(19))},
  };
  const Played seeking = play(script, index, seeks, {}, true, true);
  EXPECT_TRUE(seeking.trace == straight)
      << "a replay watched with seeks from checkpoints leaves another trace";
  // Back from checkpoints; the seek ahead past the furthest traced call runs
  // on from where the replay stands, so every call is traced once.
  EXPECT_EQ(seeking.first_moments, (std::vector<std::uint64_t>{1, round_start(4), round_start(2)}));
  expect_straight_views(seeking);
}

TEST_F(ReplayCheckpointSeek, AReplayOpenedAtARoundStartsFromItsCheckpointUnlessTraced) {
  for (const bool traced : {false, true}) {
    hosts::common::StringTextOut trace;
    run::RunSettings settings;
    if (traced) settings.trace = &trace;
    run::Run run(settings);
    ReplayHost host(run, script);
    run.resume_seeks_from(index);
    host.open_at(SeekTarget::at_moment(round_start(14) + 20));
    run.play(host, [&host](const RunAgainTo& again) { host.started_again(again); });
    ASSERT_EQ(host.landings.size(), 1u);
    EXPECT_EQ(host.landings[0].moment, round_start(14) + 20);
    // A trace holds every call from the first: that run starts at the start.
    EXPECT_EQ(host.first_moments, std::vector<std::uint64_t>{traced ? 1 : round_start(14)});
    Played opened{trace.text(), host.landings, host.first_moments, {}};
    expect_straight_views(opened);
    if (traced) {
      EXPECT_TRUE(trace.text() == play(script, index, {}, {}, true, false).trace);
    }
  }
}

TEST_F(ReplayCheckpointSeek, FromEveryCheckpointTheRunEndsAsTheStraightReplayDoes) {
  const std::string straight = play(script, index, {}, {}, true, false).trace;
  for (std::size_t round = 0; round < index.rounds.size(); ++round) {
    // Straight to the end first, so the trace holds every call, then back.
    const Played seeking =
        play(script, index, {{index.end.moment, SeekTarget::at_moment(round_start(round))}}, {},
             true, true);
    EXPECT_TRUE(seeking.trace == straight) << "resumed at round " << round + 1;
    EXPECT_EQ(seeking.first_moments.back(), round_start(round));
  }
}

struct Thinning {
  std::size_t rounds;
  std::size_t kept;
  std::size_t spacing;
};

class CheckpointThinning : public ::testing::TestWithParam<Thinning> {};

TEST_P(CheckpointThinning, KeepsAtMostTheBoundEvenlySpread) {
  ReplayCheckpoints checkpoints;
  for (std::size_t round = 0; round < GetParam().rounds; ++round) {
    if (!checkpoints.wants(round)) continue;
    ReplayCheckpoint checkpoint;
    checkpoint.round = round;
    checkpoint.place.moment = 100 * round;
    checkpoints.keep(checkpoint);
  }
  EXPECT_EQ(checkpoints.kept().size(), GetParam().kept);
  EXPECT_EQ(checkpoints.spacing(), GetParam().spacing);
  for (std::size_t i = 0; i < checkpoints.kept().size(); ++i) {
    EXPECT_EQ(checkpoints.kept()[i].round, i * GetParam().spacing);
  }
  if (GetParam().rounds > 1) {
    // The last at or before a moment between two kept ones is the earlier.
    const ReplayCheckpoint* last = checkpoints.last_by_moment(100 * GetParam().spacing + 99);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->round, GetParam().spacing);
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, CheckpointThinning,
                         ::testing::Values(Thinning{1, 1, 1}, Thinning{32, 32, 1},
                                           Thinning{33, 17, 2}, Thinning{100, 25, 4},
                                           Thinning{10'000, 20, 512}));

TEST(CheckpointLookup, ByTimeTakesOnlyOneStrictlyBeforeTheInstant) {
  // The pace points before a start prompt stand at its very instant.
  ReplayCheckpoints checkpoints;
  for (std::size_t round = 0; round < 3; ++round) {
    ReplayCheckpoint checkpoint;
    checkpoint.round = round;
    checkpoint.place.emulated_ns = 1000 * static_cast<services::EmulatedNs>(round + 1);
    checkpoints.keep(checkpoint);
  }
  EXPECT_EQ(checkpoints.last_by_time(1000), nullptr);
  ASSERT_NE(checkpoints.last_by_time(2000), nullptr);
  EXPECT_EQ(checkpoints.last_by_time(2000)->round, 0u);
  EXPECT_EQ(checkpoints.last_by_time(2001)->round, 1u);
}

}  // namespace
