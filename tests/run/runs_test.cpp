// Runs one after another on one host: a run started in place of another is
// exactly what a fresh start of its way to play would be, and the old run
// is over (its files closed, its part gone) before the new one starts.
#include "run/runs.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/computer_players.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/headless/headless_host.hpp"
#include "run/run.hpp"

namespace {

namespace common = hosts::common;

// A way to play headless: the person's keys as a script, and the computer.
struct Way {
  std::string name;
  std::string script;
  std::string computer;  // "", "1", "2" or "both"
};

// What one run left behind.
struct RunSeen {
  std::string trace;
  std::string recording;
  int status = -1;
  long long rounds_started = -1;
};

// The headless host's part in a run: its trace and recording in memory,
// the computer the way asks for, and the next way from a list.
class HeadlessPart final : public run::OneRun<Way> {
 public:
  HeadlessPart(const Way& way, std::deque<Way>& ways_left, std::vector<RunSeen>& seen,
               std::vector<std::string>& events)
      : way_(way),
        script_(common::parse_script(way.script, way.name)),
        ways_left_(ways_left),
        seen_(seen),
        events_(events) {
    events_.push_back("start " + way_.name);
  }
  ~HeadlessPart() override { events_.push_back("gone " + way_.name); }

  run::RunSettings settings() override {
    run::RunSettings settings;
    settings.trace = &trace_;
    settings.recording = &recording_;
    settings.recording_header = way_.name;
    return settings;
  }
  services::Host& set_up(run::Run& run) override {
    common::ComputerPlayers computer = common::computer_players(way_.computer, "hard", run.state());
    for (std::unique_ptr<keys::KeySource>& source : computer.sources) {
      run.add_player(std::move(source));
    }
    run.describe_players(computer.title, computer.attract_mode);
    host_.emplace(script_, outputs_, run);
    return *host_;
  }
  int close(run::Run& run, const common::RunEnd& end) override {
    events_.push_back("close " + way_.name);
    seen_.push_back(
        {trace_.text(), recording_.text(), end.exit_status, run.state().rounds_started});
    return end.exit_status;
  }
  std::optional<Way> next(run::Run&, const common::RunEnd&) override {
    if (ways_left_.empty()) return std::nullopt;
    Way next = ways_left_.front();
    ways_left_.pop_front();
    return next;
  }

 private:
  Way way_;
  common::Script script_;
  common::MemorySink outputs_;
  common::StringTextOut trace_;
  common::StringTextOut recording_;
  std::optional<hosts::headless::HeadlessHost> host_;
  std::deque<Way>& ways_left_;
  std::vector<RunSeen>& seen_;
  std::vector<std::string>& events_;
};

struct Played {
  int status = -1;
  std::vector<RunSeen> runs;
  std::vector<std::string> events;
};

Played play_ways(std::deque<Way> ways) {
  Played played;
  const Way first = ways.front();
  ways.pop_front();
  played.status = run::play_runs<Way>(first, [&](const Way& way) {
    return std::make_unique<HeadlessPart>(way, ways, played.runs, played.events);
  });
  return played;
}

// Two people, stopped part way through the first round (as a menu's new
// way to play stops a run).
const Way kTwoPlayersStopped{"two", "key N\nidle\nkey Enter\nwait 40\nend\n", ""};
// Against the computer, to the second round's prompt and past it.
const Way kAgainstTheComputer{"computer",
                              "key N\nidle\nkey Enter\nidle\nkey Enter\nidle\nkey Enter\n", "2"};

TEST(RunsOnOneHost, ARunStartedInPlaceOfAnotherIsWhatAFreshStartOfItsWayIs) {
  const Played fresh = play_ways({kAgainstTheComputer});
  const Played restarted = play_ways({kTwoPlayersStopped, kAgainstTheComputer});
  ASSERT_EQ(fresh.runs.size(), 1u);
  ASSERT_EQ(restarted.runs.size(), 2u);
  const RunSeen& again = restarted.runs[1];
  ASSERT_FALSE(fresh.runs[0].trace.empty());
  EXPECT_TRUE(again.trace == fresh.runs[0].trace) << "the restarted run's calls differ";
  EXPECT_EQ(again.recording, fresh.runs[0].recording);
  EXPECT_EQ(again.rounds_started, fresh.runs[0].rounds_started);
  EXPECT_EQ(restarted.status, fresh.status);
  // The first run was a run of its own, its recording whole up to its stop.
  const RunSeen& stopped = restarted.runs[0];
  EXPECT_EQ(stopped.rounds_started, 1);
  EXPECT_TRUE(stopped.recording.starts_with("# two\n")) << stopped.recording;
  EXPECT_TRUE(stopped.recording.ends_with("end\n")) << stopped.recording;
  EXPECT_NE(stopped.trace, again.trace);
}

TEST(RunsOnOneHost, TheOldRunIsClosedAndGoneBeforeTheNextOneStarts) {
  const Played played = play_ways({kTwoPlayersStopped, kAgainstTheComputer});
  EXPECT_EQ(played.events,
            (std::vector<std::string>{"start two", "close two", "gone two", "start computer",
                                      "close computer", "gone computer"}));
}

}  // namespace
