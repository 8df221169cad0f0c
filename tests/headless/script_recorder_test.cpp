// A recorded session must replay exactly. Here a stand-in for the window
// plays the real game, handing over keystrokes, break keys and a stop at
// chosen host calls (pace points of each kind and rests) the way the window
// does, with the recorder listening. The recording then runs headless, and
// the two runs must agree on every service call (the trace: every pixel and
// tone request follows from it), on the speaker's timeline (where a break
// cut a tone), on the final screen and on the exit status.
#include "hosts/common/script_recorder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/game.hpp"
#include "hosts/common/display_dump.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/trace_writer.hpp"
#include "hosts/headless/headless_host.hpp"
#include "run/run.hpp"
#include "services/machine.hpp"
#include "temp_folder.hpp"

namespace {

using hosts::common::HostMoment;
using hosts::common::ScriptRecorder;
using services::Keystroke;
using services::Machine;
using services::PacePoint;
using services::ProgramEnd;

// The kinds of host call a plan can name.
enum class Call { Rest, KeyPoll, Pause, Tone, Drawing };

Call call_of(PacePoint point) {
  switch (point) {
    case PacePoint::KeyPoll:
      return Call::KeyPoll;
    case PacePoint::Pause:
      return Call::Pause;
    case PacePoint::Tone:
      return Call::Tone;
    case PacePoint::Drawing:
      return Call::Drawing;
  }
  return Call::Pause;
}

// What a player does at the nth call of a kind (counted from 1 over the
// whole run): type keys (a '!' stands for the break key), or close the window.
struct Planned {
  Call call;
  int nth;
  const char* keys;  // nullptr: stop the run there
};

constexpr const char* kStop = nullptr;

Keystroke keystroke_of(char key) {
  return key == '\n' ? Keystroke::character(13)
                     : Keystroke::character(static_cast<std::uint8_t>(key));
}

// Plays like the window: at each call, the planned keys; at a rest with no
// plan, the next of `at_rests` (the way a player answers each prompt), and
// when those have run out too, it closes the window.
class PlayerStandIn : public services::Host {
 public:
  PlayerStandIn(std::vector<Planned> plan, std::string at_rests, ScriptRecorder& recorder)
      : plan_(std::move(plan)), at_rests_(std::move(at_rests)), recorder_(recorder) {}

  void keep_pace(Machine& machine, PacePoint point) override {
    recorder_.host_called(HostMoment::at_pace(machine, point));
    act(machine, call_of(point));
  }

  void wait_for_input(Machine& machine) override {
    recorder_.host_called(HostMoment::at_rest(machine));
    if (act(machine, Call::Rest)) return;
    if (at_rests_.empty()) stop();
    type(machine, at_rests_.front());
    at_rests_.erase(0, 1);
  }

  void program_ended(const Machine&) override {}
  bool stopped() const { return stopped_; }

 private:
  // Carries out the plan for this call; true if it had one.
  bool act(Machine& machine, Call call) {
    const int nth = ++seen_[call];
    bool planned = false;
    for (const Planned& step : plan_) {
      if (step.call != call || step.nth != nth) continue;
      planned = true;
      if (step.keys == kStop) stop();
      for (const char* key = step.keys; *key != '\0'; ++key) type(machine, *key);
    }
    return planned;
  }

  void type(Machine& machine, char key) {
    if (key == '!') {
      machine.press_break();
      recorder_.break_pressed();
      return;
    }
    machine.type_key(keystroke_of(key));
    recorder_.key_typed(keystroke_of(key));
  }

  [[noreturn]] void stop() {
    stopped_ = true;
    throw ProgramEnd{ProgramEnd::Reason::HostStopped, 0, {}};
  }

  std::vector<Planned> plan_;
  std::string at_rests_;
  ScriptRecorder& recorder_;
  std::map<Call, int> seen_;
  bool stopped_ = false;
};

using Tones = std::vector<std::tuple<services::EmulatedNs, services::EmulatedNs, int>>;

struct RunResult {
  std::string trace;
  Tones tones;
  std::string final_screen;
  int status = -1;
};

RunResult finish(Machine& machine, hosts::common::TraceWriter& writer, std::ostringstream& trace,
                 const ProgramEnd& end) {
  writer.finish();
  RunResult run;
  run.trace = trace.str();
  for (const services::ToneSpan& tone : machine.speaker().timeline())
    run.tones.emplace_back(tone.start_ns, tone.end_ns, tone.divisor);
  run.final_screen = hosts::common::display_dump_json(machine.display());
  run.status = end.exit_status;
  return run;
}

// Runs the game until the program ends and says how it ended.
ProgramEnd run_to_end(Machine& machine, game::GameState& state) {
  try {
    game::run_game(machine, state);
  } catch (const ProgramEnd& ending) {
    return ending;
  }
}

// The live session, recorded into `recording`.
RunResult play_live(const std::vector<Planned>& plan, const std::string& at_rests,
                    std::ostream& recording) {
  ScriptRecorder recorder(recording, "test recording");
  PlayerStandIn player(plan, at_rests, recorder);
  std::ostringstream trace;
  hosts::common::TraceWriter writer(trace);
  Machine machine(player, &writer);
  game::GameState state;
  const ProgramEnd end = run_to_end(machine, state);
  if (player.stopped()) {
    recorder.run_stopped_by_host();
  } else {
    recorder.game_ended(machine.moments());
  }
  return finish(machine, writer, trace, end);
}

RunResult replay(const std::string& recording) {
  const hosts::common::Script script = hosts::common::parse_script(recording, "recording");
  hosts::common::MemorySink outputs;
  run::Run run;
  hosts::headless::HeadlessHost host(script, outputs, run);
  std::ostringstream trace;
  hosts::common::TraceWriter writer(trace);
  Machine machine(host, &writer);
  game::GameState state;
  const ProgramEnd end = run_to_end(machine, state);
  return finish(machine, writer, trace, end);
}

struct SessionCase {
  const char* name;
  std::vector<Planned> plan;
  const char* at_rests;  // N: no instructions; '\n' (Enter) starts a round
};

void PrintTo(const SessionCase& value, std::ostream* out) {
  *out << value.name;
}

// Each step of play is a KeyPoll (its poll) and a Pause; a crash is 151
// Tone calls (the chirp), 40 Drawing calls (the rings), two pauses and 16
// discarding polls. Player 1 runs into player 2 after some 40 steps.
const SessionCase kSessions[] = {
    {"KeyAtTheVeryFirstCall", {{Call::KeyPoll, 1, "N"}}, "\n"},
    {"StepsSteeredAtPausesAndAtPolls",
     {{Call::Pause, 5, "W"}, {Call::KeyPoll, 12, "8"}, {Call::Pause, 20, "D"}},
     "N\n"},
    {"KeysDuringTheChirpAndTheRingsAreDiscarded",
     {{Call::Tone, 50, "WD"}, {Call::Drawing, 10, "A"}},
     "N\n\n"},
    {"SeveralKeysAndABreakAtOneCall", {{Call::Pause, 3, "W!D"}}, "N\n"},
    {"AFullTypeAheadDropsTheSameKeys", {{Call::Pause, 2, "QQEEWWDDAAZZQQEEWWDD"}}, "N\n"},
    {"BreakAtAStepPause", {{Call::Pause, 10, "!"}}, "N\n"},
    {"BreakJustBeforeAStepPolls", {{Call::KeyPoll, 15, "!"}}, "N\n"},
    {"BreakDuringTheChirpEndsTheProgram", {{Call::Tone, 30, "!"}}, "N\n"},
    {"BreakDuringTheRingsReachesTheDiscard", {{Call::Drawing, 8, "!"}}, "N\n\n"},
    {"BreakAtAPrompt", {{Call::Rest, 2, "!"}}, "N\n"},
    {"StoppedDuringPlay", {{Call::KeyPoll, 12, kStop}}, "N\n"},
    {"StoppedDuringTheChirp", {{Call::Tone, 40, kStop}}, "N\n"},
    {"StoppedDuringTheRings", {{Call::Drawing, 5, kStop}}, "N\n"},
    {"QuitWithBInPlay", {{Call::Pause, 6, "B"}}, "N\n"},
    {"LowerCaseAndOtherKeysAtTheQuestions", {}, "xyq N\n"},
    {"WholeMatchToTheFarewell", {}, "N\n\n\n\n\n\n\n\n\n\nyN"},
    {"NewMatchWithR", {{Call::Pause, 4, "R"}}, "N\n\n"},
};

class RecordedSession : public testing::TestWithParam<SessionCase> {};

TEST_P(RecordedSession, ReplaysCallForCallToneForToneAndPixelForPixel) {
  std::ostringstream recording;
  const RunResult live = play_live(GetParam().plan, GetParam().at_rests, recording);
  const RunResult again = replay(recording.str());
  ASSERT_EQ(again.trace, live.trace) << "recording:\n" << recording.str();
  EXPECT_EQ(again.tones, live.tones) << recording.str();
  EXPECT_EQ(again.final_screen, live.final_screen);
  EXPECT_EQ(again.status, live.status);
}

INSTANTIATE_TEST_SUITE_P(Sessions, RecordedSession, testing::ValuesIn(kSessions),
                         [](const testing::TestParamInfo<SessionCase>& info) {
                           return std::string(info.param.name);
                         });

// What the window records for the first moves of a match, line by line, and
// that a break at a tone is placed by moments.
TEST(ScriptRecorder, WritesWaitsInPollsAndMomentsOnlyForTheBreak) {
  std::ostringstream recording;
  play_live({{Call::Pause, 4, "W"}, {Call::Tone, 3, "!"}}, "N\n", recording);
  const std::string text = recording.str();
  std::istringstream lines(text);
  std::vector<std::string> commands;
  std::string line;
  while (std::getline(lines, line)) commands.push_back(line);
  ASSERT_EQ(commands.size(), 13u) << text;
  // Enter at the start prompt's rest, three polls after the title's; W at
  // step 4's pause, so step 5 reads it.
  const std::vector<std::string> opening(commands.begin(), commands.begin() + 7);
  EXPECT_EQ(opening, (std::vector<std::string>{"# test recording", "wait 1", "key N", "wait 2",
                                               "key Enter", "wait 5", "key W"}))
      << text;
  // The break came with the chirp's third tone: polls to reach the crashing
  // step's pause, then three moments on to the tone.
  EXPECT_EQ(commands[7].rfind("wait ", 0), 0u) << text;
  EXPECT_EQ(commands[7].find("moments"), std::string::npos) << text;
  EXPECT_EQ(commands[8], "wait 3 moments") << text;
  EXPECT_EQ(commands[9], "key Break") << text;
  // The game ended with "*Break*" at the next tone: the end is one moment
  // past it, where the replay's game, ending the same way, never gets.
  EXPECT_EQ(commands[11], "wait 1 moments") << text;
  EXPECT_EQ(commands.back(), "end") << text;
}

TEST(ScriptRecorder, FlushesEachLineAsItGoes) {
  const TempFolder folder;
  const std::string path = folder.file("match.txt");
  std::ofstream file(path, std::ios::binary);
  ScriptRecorder recorder(file, "zepra 1.0.0 recording\nsecond line");
  auto on_disk = [&] {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(on_disk(), "# zepra 1.0.0 recording\n# second line\n");
  recorder.host_called({1, 0, false});
  recorder.host_called({1, 1, true});
  recorder.key_typed(Keystroke::character('N'));
  EXPECT_EQ(on_disk(), "# zepra 1.0.0 recording\n# second line\nwait 1\nkey N\n");
  recorder.host_called({2, 1, false});
  recorder.host_called({3, 2, false});
  recorder.host_called({4, 2, false});
  recorder.run_stopped_by_host();
  EXPECT_EQ(on_disk(),
            "# zepra 1.0.0 recording\n# second line\nwait 1\nkey N\nwait 1\nwait 1 "
            "moments\nend\n");
  EXPECT_FALSE(recorder.failed());
}

}  // namespace
