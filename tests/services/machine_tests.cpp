// The machine's keyboard, tone, random-number and program-end services, and
// how a service error ends the program.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/machine.hpp"

namespace services {
namespace {

// A host that can act at a chosen pace point, e.g. press the break key while
// a tone is being waited for.
class ScriptedHost : public Host {
 public:
  // May stay empty: keep_pace then just records the point. The point is recorded before the
  // callback runs, so the list is complete even if the callback throws.
  std::function<void(Machine&, PacePoint)> on_pace;
  std::vector<PacePoint> points;
  int waits = 0;
  void keep_pace(Machine& machine, PacePoint point) override {
    points.push_back(point);
    if (on_pace) on_pace(machine, point);
  }
  void wait_for_input(Machine&) override { ++waits; }
  void program_ended(const Machine&) override {}
};

// Keeps just the operation names, in call order, as strings of its own, so a test can compare the
// whole sequence at once.
class RecordingObserver : public CallObserver {
 public:
  std::vector<std::string> ops;
  void record(const TraceRecord& call) override { ops.emplace_back(call.op); }
};

// Runs the action and hands back a copy of the ProgramEnd it throws. An action that returns
// normally marks the test as failed, but a default ProgramEnd still goes back, so the caller's
// later checks run too. Other exceptions pass through.
ProgramEnd end_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the program did not end";
  return {};
}

// Rows and columns count from 1. The result is as long as the display is wide, blanks included, so
// callers cut out the part they compare.
std::string text_row(const Display& display, int row) {
  std::string text;
  for (int column = 1; column <= display.width(); ++column) {
    text += display.cell(row, column).character;
  }
  return text;
}

TEST(RandomUnit, FirstValuesAreFixedInEveryRun) {
  NullHost host;
  Machine first(host);
  Machine second(host);
  const double expected[] = {0.16776585578918457, 0.1780800223350525, 0.5438050031661987};
  // Drawing from both machines in turn shows that they share no generator state: a common sequence
  // would give the second machine the next value instead of the same one. Widening a float to
  // double is exact, so plain equality is right here.
  for (double value : expected) {
    EXPECT_EQ(static_cast<double>(first.random_unit()), value);
    EXPECT_EQ(static_cast<double>(second.random_unit()), value);
  }
}

// The upper bound is strict: a result rounded up to 1.0f would fail.
TEST(RandomUnit, StaysBelowOne) {
  RandomUnitGenerator generator;
  for (int i = 0; i < 100000; ++i) {
    const float r = generator.next();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
}

TEST(PollKey, BreakNoteSilencesTheToneAndArrivesAsCodeThree) {
  NullHost host;
  Machine machine(host);
  // A tone of 255 ticks lasts about 14 seconds, so it is still sounding when the break comes and
  // its silence must be the work of press_break.
  machine.play_tone(1800, 255);
  ASSERT_TRUE(machine.speaker().sounding(machine.now_ns()));
  machine.press_break();
  EXPECT_FALSE(machine.speaker().sounding(machine.now_ns()));
  EXPECT_EQ(machine.poll_key(), "\x03");
  EXPECT_EQ(machine.poll_key(), "");
}

TEST(PollKey, HostDeliversKeysAtThePollThatTakesThem) {
  ScriptedHost host;
  host.on_pace = [](Machine& machine, PacePoint point) {
    // The count already reads 2 while the host is being paced for the second poll. A key typed at
    // that moment is returned by that same poll, not by the one after it.
    if (point == PacePoint::KeyPoll && machine.polls() == 2) {
      machine.type_key(Keystroke::character('D'));
    }
  };
  Machine machine(host);
  EXPECT_EQ(machine.poll_key(), "");
  EXPECT_EQ(machine.poll_key(), "D");
  EXPECT_EQ(machine.polls(), 2u);
}

// duration in ticks -> length of the tone in 1/32-tick units (0: no tone),
// each unit 2,048 cycles of the 1,193,180 Hz timer clock, to the nearest ns.
struct ToneLengthCase {
  double duration_ticks;
  long long expected_units;
  EmulatedNs expected_ns;
};

class ToneLength : public ::testing::TestWithParam<ToneLengthCase> {};

TEST_P(ToneLength, RoundsToNearestThirtySecondHalvesUpAndCaps) {
  NullHost host;
  Machine machine(host);
  const ToneLengthCase c = GetParam();
  const EmulatedNs start = machine.now_ns();
  machine.play_tone(1800, c.duration_ticks);
  // A zero-length tone leaves no span in the timeline, so this case must return before back() is
  // read.
  if (c.expected_units == 0) {
    EXPECT_TRUE(machine.speaker().timeline().empty());
    EXPECT_EQ(machine.now_ns(), start) << "a zero-length tone costs nothing";
    return;
  }
  ASSERT_EQ(machine.speaker().timeline().size(), 1u);
  const ToneSpan& tone = machine.speaker().timeline().back();
  EXPECT_EQ(tone.start_ns, start);
  // One unit is 2,048 / 1,193,180 s, or 1,716,421.7 ns, expected as 1,716,422. For 32 units the
  // whole length is rounded once, to 54,925,493; adding up 32 rounded units would give 54,925,504.
  EXPECT_EQ(tone.end_ns - tone.start_ns, c.expected_ns) << c.expected_units << " units";
}

INSTANTIATE_TEST_SUITE_P(Units, ToneLength,
                         ::testing::Values(ToneLengthCase{0.0, 0, 0}, ToneLengthCase{0.015, 0, 0},
                                           ToneLengthCase{1.0 / 64, 1, 1'716'422},
                                           ToneLengthCase{1.0, 32, 54'925'493},
                                           ToneLengthCase{255.0, 8160, 14'006'000'771},
                                           ToneLengthCase{2047.98, 65535, 112'485'693'692},
                                           ToneLengthCase{65535.9, 65535, 112'485'693'692}));

TEST(PlayTone, ZeroLengthStopsASoundingTone) {
  NullHost host;
  Machine machine(host);
  machine.play_tone(440, 10);
  machine.play_tone(440, 0);
  EXPECT_FALSE(machine.speaker().sounding(machine.now_ns()));
}

// 1,193,180 / 1800 is 662.9, cut to 662, which really sounds at 1802.4 Hz. 1,193,180 / 1950 is
// 611.9, cut to 611; rounding to nearest would give 663 and 612 and fail.
TEST(PlayTone, DivisorIsTheWholePartOfTheTimerClockOverTheFrequency) {
  NullHost host;
  Machine machine(host);
  machine.play_tone(1800, 255);
  EXPECT_EQ(machine.speaker().timeline().back().divisor, 662);
  EXPECT_NEAR(machine.speaker().timeline().back().frequency_hz(), 1802.4, 0.05);
  machine.stop_tone();
  machine.play_tone(1950, 255);
  EXPECT_EQ(machine.speaker().timeline().back().divisor, 611);
}

TEST(PlayTone, StoppedToneLetsTheNextStartAtOnce) {
  NullHost host;
  Machine machine(host);
  machine.play_tone(1800, 255);
  machine.stop_tone();
  const EmulatedNs after_first = machine.now_ns();
  machine.play_tone(1801, 255);
  const auto& timeline = machine.speaker().timeline();
  ASSERT_EQ(timeline.size(), 2u);
  EXPECT_EQ(timeline[0].end_ns, after_first) << "stop_tone cuts the tone where it is";
  EXPECT_EQ(timeline[1].start_ns, after_first) << "nothing was sounding, so no wait";
  // Cut after the 2.5 ms the first tone sounds before the game's next call.
  EXPECT_EQ(timeline[0].end_ns - timeline[0].start_ns, 2'500'000);
}

TEST(PlayTone, WaitsForASoundingToneAndFollowsItWithoutAGap) {
  NullHost host;
  Machine machine(host);
  machine.play_tone(1800, 255);
  machine.play_tone(1900, 255);
  const auto& timeline = machine.speaker().timeline();
  ASSERT_EQ(timeline.size(), 2u);
  // The second call moves the emulated clock on to the end of the first tone before its own span
  // begins.
  EXPECT_EQ(timeline[1].start_ns, timeline[0].end_ns);
  // 255 ticks of 65,536 / 1,193,180 s: about 14 seconds.
  EXPECT_NEAR(static_cast<double>(timeline[1].start_ns) / 1e9, 14.006, 0.001);
}

TEST(PlayTone, BreakNoteEndsTheProgramWithBreakText) {
  NullHost host;
  Machine machine(host);
  // The text leaves the cursor in the middle of row 3. The break text therefore needs a line end
  // first to start at column 1 of row 4, and the one after it puts the cursor on row 5.
  machine.move_cursor(3, 5);
  machine.print_text("AB", false);
  machine.press_break();
  const ProgramEnd end = end_of([&] { machine.play_tone(1800, 255); });
  EXPECT_EQ(end.reason, ProgramEnd::Reason::Break);
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(text_row(machine.display(), 4).substr(0, 7), "*Break*");
  EXPECT_EQ(machine.display().cursor_row(), 5) << "one more line end follows the text";
  EXPECT_TRUE(machine.speaker().timeline().empty()) << "the tone never starts";
  EXPECT_TRUE(machine.display().cursor_visible());
}

TEST(PlayTone, BreakWhileWaitingForAToneEndsTheProgram) {
  ScriptedHost host;
  host.on_pace = [](Machine& machine, PacePoint point) {
    // Pace points of the first play_tone come before one emulated second has passed, so the time
    // test leaves them alone. The break lands while the second call waits for the 14-second tone.
    if (point == PacePoint::Tone && machine.speaker().timeline().size() == 1 &&
        machine.now_ns() > 1'000'000'000) {
      machine.press_break();
    }
  };
  Machine machine(host);
  machine.play_tone(1800, 255);
  const ProgramEnd end = end_of([&] { machine.play_tone(1900, 255); });
  EXPECT_EQ(end.reason, ProgramEnd::Reason::Break);
  // The count stays at one because the wait is abandoned before the second span is added.
  EXPECT_EQ(machine.speaker().timeline().size(), 1u);
}

// With a length above zero the same pending break would end the program. A zero length leaves the
// note where it is.
TEST(PlayTone, BreakWithAZeroLengthToneOnlyStops) {
  NullHost host;
  Machine machine(host);
  machine.press_break();
  machine.play_tone(1800, 0);
  EXPECT_EQ(machine.poll_key(), "\x03") << "the note waits for the next poll";
}

// Every out-of-range call ends the program with the message on the screen
// and status 1.
struct IllegalCall {
  // Becomes part of the test's name, so it must be unique in the list and hold only letters,
  // digits or underscores.
  const char* name;
  std::function<void(Machine&)> call;
};

class IllegalCalls : public ::testing::TestWithParam<IllegalCall> {};

TEST_P(IllegalCalls, StopTheProgramWithStatusOne) {
  NullHost host;
  // A new machine for each case starts with an empty screen, which is why the message is looked
  // for on row 1.
  Machine machine(host);
  const ProgramEnd end = end_of([&] { GetParam().call(machine); });
  EXPECT_EQ(end.reason, ProgramEnd::Reason::ServiceFailure);
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(end.message, kIllegalFunctionCall);
  EXPECT_EQ(text_row(machine.display(), 1).substr(0, 21), "Illegal function call");
}

// Several values sit just past a limit: frequency 36, row 26, column 81, colour 32. Duration 65536
// is refused, although 65535.9 is still accepted and merely capped. The last case works because
// the machine has not been switched to graphics.
INSTANTIATE_TEST_SUITE_P(
    Services, IllegalCalls,
    ::testing::Values(IllegalCall{"FrequencyBelow37", [](Machine& m) { m.play_tone(36, 1); }},
                      IllegalCall{"DurationTooLong", [](Machine& m) { m.play_tone(440, 65536); }},
                      IllegalCall{"NegativeDuration", [](Machine& m) { m.play_tone(440, -1); }},
                      IllegalCall{"RowOffTheGrid", [](Machine& m) { m.move_cursor(26, 1); }},
                      IllegalCall{"ColumnOffTheGrid", [](Machine& m) { m.move_cursor(1, 81); }},
                      IllegalCall{"WidthNot40Or80", [](Machine& m) { m.set_text_width(60); }},
                      IllegalCall{"TextColourAbove31", [](Machine& m) { m.set_text_colour(32); }},
                      IllegalCall{"GraphicsOnTextScreen",
                                  [](Machine& m) { m.set_pixel(1, 1, 1); }}),
    [](const ::testing::TestParamInfo<IllegalCall>& info) { return info.param.name; });

TEST(EndProgram, FromGraphicsRestoresAClearedStartUpTextScreen) {
  NullHost host;
  Machine machine(host);
  machine.set_graphics_screen();
  machine.fill_box(0, 0, 319, 199, 2);
  // Leaves a long tone sounding, so the last check shows that ending the program also silences it.
  machine.play_tone(1800, 255);
  const ProgramEnd end = end_of([&] { machine.end_program(); });
  EXPECT_EQ(end.reason, ProgramEnd::Reason::Normal);
  EXPECT_EQ(end.exit_status, 0);
  const Display& display = machine.display();
  EXPECT_EQ(display.mode(), DisplayMode::Text80);
  EXPECT_EQ(text_row(display, 1), std::string(80, ' '));
  EXPECT_EQ(display.cursor_row(), 1);
  EXPECT_EQ(display.cursor_column(), 1);
  EXPECT_TRUE(display.cursor_visible());
  EXPECT_FALSE(machine.speaker().sounding(machine.now_ns()));
}

// FAREWELL goes on row 1 and its own line end moves the cursor to row 2. The end of the program
// adds another, giving row 3. Unlike an end from graphics, the text stays and just the key line on
// row 25 is wiped.
TEST(EndProgram, OnTheStartUpScreenKeepsTheTextAndEndsTheLine) {
  NullHost host;
  RecordingObserver observer;
  Machine machine(host, &observer);
  machine.show_key_line();
  machine.print_text("FAREWELL", true);
  // The returned end is not needed; end_of is used to catch the exception and to fail the test if
  // none comes.
  end_of([&] { machine.end_program(); });
  const Display& display = machine.display();
  EXPECT_EQ(text_row(display, 1).substr(0, 8), "FAREWELL");
  EXPECT_EQ(display.cursor_row(), 3);
  EXPECT_FALSE(display.key_line_shown());
  EXPECT_EQ(text_row(display, 25), std::string(80, ' '));
  // Only the game's own calls are traced, not the inner steps.
  EXPECT_EQ(observer.ops, (std::vector<std::string>{"show_key_line", "print_text", "end_program"}));
}

TEST(IdlePause, AdvancesTheClockByCountsAndPacesOnce) {
  ScriptedHost host;
  Machine machine(host);
  machine.idle_pause(800);
  EXPECT_EQ(machine.now_ns(), 800'000'000);  // 1 ms a count
  // The host is paced once for the whole pause, not once for each of the 800 counts.
  EXPECT_EQ(host.points, (std::vector<PacePoint>{PacePoint::Pause}));
}

TEST(DrawCircle, CostsPerceptibleTimeAndLetsTheHostShowIt) {
  ScriptedHost host;
  Machine machine(host);
  machine.set_graphics_screen();
  machine.draw_circle(100, 100, 5, 1);
  // The clock started at zero, so this total also shows that switching to graphics costs no
  // emulated time, and the list below that it adds no pace point.
  EXPECT_EQ(machine.now_ns(), 20'000'000);  // 20 ms a ring
  EXPECT_EQ(host.points, (std::vector<PacePoint>{PacePoint::Drawing}));
}

}  // namespace
}  // namespace services
