// The machine: every service operation the game calls, with its range
// checks, its emulated cost, its pace point and its trace record. The
// drawing rules themselves live in Display; this file is the glue.
#include "services/machine.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace services {

namespace {

long long as_trace_int(int value) {
  return static_cast<long long>(value);
}

std::string block_text(const BlockImage& image);

// The trace record of a call without arguments or result.
auto named(std::string_view op) {
  // The lambda copies the view, not the text, so the name must outlive it; the callers here pass
  // string literals.
  return [op] { return TraceRecord{op, {}, {}}; };
}

// A display query's result as the trace shows it.
TraceValue as_trace_value(int value) {
  return as_trace_int(value);
}
TraceValue as_trace_value(const BlockImage& image) {
  return block_text(image);
}

// Writes one digit per pixel with a slash between rows: a 2x2 block holding 0, 1, 2, 3 gives
// "01/23". The digit is the colour added to '0', which relies on the colours staying within 0..9.
// A block of height 0 gives an empty text.
std::string block_text(const BlockImage& image) {
  std::string text;
  for (int y = 0; y < image.height; ++y) {
    if (y > 0) text += '/';
    for (int x = 0; x < image.width; ++x) text += static_cast<char>('0' + image.at(x, y));
  }
  return text;
}

constexpr int kLowestFrequencyHz = 37;
constexpr int kHighestFrequencyHz = 32767;
constexpr double kDurationLimitTicks = 65536.0;
constexpr long long kMostToneUnits = 65535;

}  // namespace

Machine::Machine(Host& host, CallObserver* observer) : host_(host), observer_(observer) {}

// Replaces the emulated state as a whole but leaves host_ and observer_ alone, so a restored
// machine goes on talking to the same host and the same trace.
void Machine::restore(const Snapshot& kept) {
  display_ = kept.display;
  keyboard_ = kept.keyboard;
  speaker_ = kept.speaker;
  clock_ = kept.clock;
  random_ = kept.random;
  polls_ = kept.polls;
  moments_ = kept.moments;
  calls_ = kept.calls;
}

// Counts the call even when nobody observes, so calls_ does not depend on tracing. The describe
// function runs only with an observer present and runs at once, which is why callers may capture
// their arguments by reference.
template <typename Describe>
void Machine::traced(Describe&& describe) {
  ++calls_;
  if (observer_ != nullptr) observer_->record(std::forward<Describe>(describe)());
}

template <typename Describe, typename Operation>
void Machine::display_call(Describe&& describe, Operation&& operation) {
  // The record goes out before the operation, so a failing call is already in the trace when the
  // error arrives. Since fail throws, a caller's code after display_call runs only if the
  // operation succeeded.
  traced(std::forward<Describe>(describe));
  try {
    std::forward<Operation>(operation)();
  } catch (const ServiceError& error) {
    fail(error.what());
  }
}

// Runs a display operation that returns a value. Its record carries the result, so unlike
// display_call it traces after the operation. A failing query is traced with an empty result
// instead; fail then throws, so one call never leaves two records.
template <typename Describe, typename Query>
auto Machine::display_query(Describe&& describe, Query&& query) {
  decltype(query()) result{};
  try {
    result = std::forward<Query>(query)();
  } catch (const ServiceError& error) {
    traced([&] { return describe(std::optional<TraceValue>()); });
    fail(error.what());
  }
  traced([&] { return describe(std::optional<TraceValue>(as_trace_value(result))); });
  return result;
}

// Ends the run after a service error and never returns normally. It writes through display_
// directly: Machine::print_text would add a trace record and, on a second ServiceError, come back
// here.
void Machine::fail(const char* message) {
  // The message goes on the screen at the cursor, as the PC wrote it; if
  // even that is impossible the message still reaches main.
  try {
    display_.print_text(message, true);
  } catch (const ServiceError&) {
  }
  speaker_.stop(clock_.now_ns());
  end_with({ProgramEnd::Reason::ServiceFailure, kExitFailure, message});
}

void Machine::end_with(ProgramEnd end) {
  // The end travels as an exception, so it unwinds through the game's own code and nothing after
  // the call that raised it is executed.
  throw end;
}

// ---- Display ----
//
// Each call is traced (a failing one too, so that a trace ends with the call
// that failed) and a service error ends the program.

void Machine::set_graphics_screen() {
  display_call(named("set_graphics_screen"), [&] { display_.set_graphics_screen(); });
}

void Machine::set_text_screen() {
  display_call(named("set_text_screen"), [&] { display_.set_text_screen(); });
}

void Machine::set_text_width(int columns) {
  display_call(
      [&] {
        return TraceRecord{"set_text_width", {{"columns", as_trace_int(columns)}}, {}};
      },
      [&] { display_.set_text_width(columns); });
}

void Machine::clear_screen() {
  display_call(named("clear_screen"), [&] { display_.clear_screen(); });
}

void Machine::move_cursor(int row, int column) {
  display_call(
      [&] {
        return TraceRecord{
            "move_cursor", {{"row", as_trace_int(row)}, {"column", as_trace_int(column)}}, {}};
      },
      [&] { display_.move_cursor(row, column); });
}

void Machine::print_text(std::string_view text, bool end_line) {
  display_call(
      [&] {
        return TraceRecord{"print_text", {{"text", std::string(text)}, {"end_line", end_line}}, {}};
      },
      [&] { display_.print_text(text, end_line); });
}

void Machine::print_number(int value, bool end_line) {
  display_call(
      [&] {
        return TraceRecord{
            "print_number", {{"value", as_trace_int(value)}, {"end_line", end_line}}, {}};
      },
      [&] { display_.print_number(value, end_line); });
}

void Machine::set_text_colour(int colour) {
  display_call(
      [&] {
        return TraceRecord{"set_text_colour", {{"colour", as_trace_int(colour)}}, {}};
      },
      [&] { display_.set_text_colour(colour); });
}

void Machine::hide_key_line() {
  display_call(named("hide_key_line"), [&] { display_.hide_key_line(); });
}

void Machine::show_key_line() {
  display_call(named("show_key_line"), [&] { display_.show_key_line(); });
}

void Machine::set_pixel(int x, int y, int colour) {
  display_call(
      [&] {
        return TraceRecord{
            "set_pixel",
            {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}, {"colour", as_trace_int(colour)}},
            {}};
      },
      [&] { display_.set_pixel(x, y, colour); });
}

int Machine::read_pixel(int x, int y) {
  return display_query(
      [&](std::optional<TraceValue> colour) {
        return TraceRecord{
            "read_pixel", {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}}, std::move(colour)};
      },
      [&] { return display_.read_pixel(x, y); });
}

void Machine::draw_line(int x1, int y1, int x2, int y2, int colour) {
  display_call(
      [&] {
        return TraceRecord{"draw_line",
                           {{"x1", as_trace_int(x1)},
                            {"y1", as_trace_int(y1)},
                            {"x2", as_trace_int(x2)},
                            {"y2", as_trace_int(y2)},
                            {"colour", as_trace_int(colour)}},
                           {}};
      },
      [&] { display_.draw_line(x1, y1, x2, y2, colour); });
}

void Machine::fill_box(int x1, int y1, int x2, int y2, int colour) {
  display_call(
      [&] {
        return TraceRecord{"fill_box",
                           {{"x1", as_trace_int(x1)},
                            {"y1", as_trace_int(y1)},
                            {"x2", as_trace_int(x2)},
                            {"y2", as_trace_int(y2)},
                            {"colour", as_trace_int(colour)}},
                           {}};
      },
      [&] { display_.fill_box(x1, y1, x2, y2, colour); });
}

void Machine::flood_fill(int x, int y, int fill_colour, std::optional<int> border_colour) {
  display_call(
      [&] {
        TraceRecord record{
            "flood_fill",
            {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}, {"fill", as_trace_int(fill_colour)}},
            {}};
        // The border is recorded only when the caller gave one, so the trace tells a fill with a
        // border colour from one without.
        if (border_colour) record.arguments.push_back({"border", as_trace_int(*border_colour)});
        return record;
      },
      [&] { display_.flood_fill(x, y, fill_colour, border_colour); });
}

void Machine::draw_circle(int centre_x, int centre_y, int radius, int colour) {
  display_call(
      [&] {
        return TraceRecord{"draw_circle",
                           {{"x", as_trace_int(centre_x)},
                            {"y", as_trace_int(centre_y)},
                            {"radius", as_trace_int(radius)},
                            {"colour", as_trace_int(colour)}},
                           {}};
      },
      [&] { display_.draw_circle(centre_x, centre_y, radius, colour); });
  // Each ring takes long enough to be seen growing.
  clock_.advance_ns(kDrawCircleCostNs);
  // The clock has already moved on, so a host that catches up with it gives the ring its time on
  // screen. A drawing that failed has thrown before this point and costs nothing.
  pace(PacePoint::Drawing);
}

BlockImage Machine::capture_block(int x1, int y1, int x2, int y2) {
  return display_query(
      [&](std::optional<TraceValue> image) {
        return TraceRecord{"capture_block",
                           {{"x1", as_trace_int(x1)},
                            {"y1", as_trace_int(y1)},
                            {"x2", as_trace_int(x2)},
                            {"y2", as_trace_int(y2)}},
                           std::move(image)};
      },
      [&] { return display_.capture_block(x1, y1, x2, y2); });
}

void Machine::stamp_block(int x, int y, const BlockImage& image) {
  display_call(
      [&] {
        return TraceRecord{"stamp_block", {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}}, {}};
      },
      [&] { display_.stamp_block(x, y, image); });
}

// ---- Keyboard, pause, tone, random, end ----

KeyString Machine::poll_key() {
  // The host gets its turn before the keyboard is read, so a key it delivers there can be returned
  // by this same poll. If the host ends the run at that point, the poll is counted in polls_ but
  // leaves no trace record.
  ++polls_;
  pace(PacePoint::KeyPoll);
  KeyString key = keyboard_.poll();
  traced([&] { return TraceRecord{"poll_key", {}, key}; });
  return key;
}

void Machine::rest_between_polls() {
  // Neither traced nor counted, so how often the game rests leaves calls_ and polls_ unchanged.
  host_.wait_for_input(*this);
}

void Machine::idle_pause(int count) {
  traced([&] { return TraceRecord{"idle_pause", {{"count", as_trace_int(count)}}, {}}; });
  // A count of zero or less is still traced, but takes no emulated time and gives the host no pace
  // point.
  if (count <= 0) return;
  clock_.advance_ns(static_cast<EmulatedNs>(count) * kNsPerCount);
  pace(PacePoint::Pause);
}

void Machine::play_tone(int frequency_hz, double duration_ticks) {
  traced([&] {
    return TraceRecord{
        "play_tone", {{"frequency", as_trace_int(frequency_hz)}, {"duration", duration_ticks}}, {}};
  });
  // The negated comparison also refuses NaN, for which every ordered comparison is false. This
  // must come before the conversion to an integer below, which has no defined result for NaN. Both
  // frequency limits are themselves allowed, while a duration of exactly 65536 is not.
  if (frequency_hz < kLowestFrequencyHz || frequency_hz > kHighestFrequencyHz ||
      !(duration_ticks >= 0.0) || duration_ticks >= kDurationLimitTicks) {
    fail(kIllegalFunctionCall);
  }
  // Durations are rounded to the nearest 1/32 tick: 0.5 ticks gives 16 units, and 0.01 ticks gives
  // 0.32, which rounds to 0.
  long long units = static_cast<long long>(std::floor(duration_ticks * 32.0 + 0.5));
  // Durations of 2048 ticks or more pass the range check but reach 65536 units or more, so they
  // are held at 65535.
  if (units > kMostToneUnits) units = kMostToneUnits;
  // A length of zero silences the speaker at once, without waiting for the current tone. A pending
  // break note is left for a later poll or tone.
  if (units == 0) {
    speaker_.stop(clock_.now_ns());
    return;
  }
  // A tone still sounding runs its full time first; the host may deliver a
  // break meanwhile, which silences it.
  while (speaker_.sounding(clock_.now_ns())) {
    // Waiting means jumping the emulated clock to the tone's end and letting the host catch up. A
    // press_break during that turn stops the speaker, and the loop condition sees it.
    clock_.advance_to_ns(speaker_.current_end_ns());
    pace(PacePoint::Tone);
  }
  // Here a break ends the program instead of arriving as a key string, whether it was noted during
  // the wait or before the call. Unlike end_program, this path does not switch back to the
  // start-up mode.
  if (keyboard_.take_break_note()) {
    display_.line_end();
    display_.print_text("*Break*", false);
    display_.line_end();
    display_.hide_key_line();
    speaker_.stop(clock_.now_ns());
    display_.show_cursor_mark();
    end_with({ProgramEnd::Reason::Break, kExitSuccess, {}});
  }
  // The range check above keeps the frequency at 37 or more, so this never divides by zero; any
  // fraction is dropped.
  const int divisor = static_cast<int>(kTimerInputHz / frequency_hz);
  const EmulatedNs start_ns = clock_.now_ns();
  speaker_.start(start_ns, start_ns + tone_units_to_ns(units), divisor);
  // The tone is heard for a moment before the game's next call.
  clock_.advance_ns(kPlayToneCostNs);
  // Only the fixed cost of the call has passed, not the tone's length, so the game may run on
  // while the tone sounds. The next play_tone with a nonzero length does the waiting.
  pace(PacePoint::Tone);
}

void Machine::stop_tone() {
  traced(named("stop_tone"));
  speaker_.stop(clock_.now_ns());
}

float Machine::random_unit() {
  // The number is drawn outside the describe function, so the random sequence advances the same
  // with or without an observer.
  const float value = random_.next();
  traced([&] { return TraceRecord{"random_unit", {}, static_cast<double>(value)}; });
  return value;
}

void Machine::end_program() {
  traced(named("end_program"));
  display_.line_end();
  display_.hide_key_line();
  // This clears the screen only if the mode differs from the start-up one; otherwise the game's
  // last text stays visible. The cursor mark is turned on after it, for the final screen.
  display_.switch_to_mode(display_.startup_mode());
  speaker_.stop(clock_.now_ns());
  display_.show_cursor_mark();
  end_with({ProgramEnd::Reason::Normal, kExitSuccess, {}});
}

// Meant for the host, so it is not traced as a game call. The sound stops immediately, but the
// note waits until poll_key or play_tone takes it.
void Machine::press_break() {
  keyboard_.set_break_note();
  speaker_.stop(clock_.now_ns());
}

}  // namespace services
