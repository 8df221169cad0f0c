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

template <typename Operation>
void Machine::guarded(Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (const ServiceError& error) {
    fail(error.what());
  }
}

void Machine::trace(TraceRecord record) {
  if (observer_ != nullptr) observer_->record(record);
}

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
  throw end;
}

// ---- Display ----

#define ZEPRA_TRACE(...)                          \
  do {                                            \
    if (observer_ != nullptr) trace(__VA_ARGS__); \
  } while (false)

void Machine::set_graphics_screen() {
  ZEPRA_TRACE({"set_graphics_screen", {}, {}});
  guarded([&] { display_.set_graphics_screen(); });
}

void Machine::set_text_screen() {
  ZEPRA_TRACE({"set_text_screen", {}, {}});
  guarded([&] { display_.set_text_screen(); });
}

void Machine::set_text_width(int columns) {
  ZEPRA_TRACE({"set_text_width", {{"columns", as_trace_int(columns)}}, {}});
  guarded([&] { display_.set_text_width(columns); });
}

void Machine::clear_screen() {
  ZEPRA_TRACE({"clear_screen", {}, {}});
  guarded([&] { display_.clear_screen(); });
}

void Machine::move_cursor(int row, int column) {
  ZEPRA_TRACE({"move_cursor", {{"row", as_trace_int(row)}, {"column", as_trace_int(column)}}, {}});
  guarded([&] { display_.move_cursor(row, column); });
}

void Machine::print_text(std::string_view text, bool end_line) {
  ZEPRA_TRACE({"print_text", {{"text", std::string(text)}, {"end_line", end_line}}, {}});
  guarded([&] { display_.print_text(text, end_line); });
}

void Machine::print_number(int value, bool end_line) {
  ZEPRA_TRACE({"print_number", {{"value", as_trace_int(value)}, {"end_line", end_line}}, {}});
  guarded([&] { display_.print_number(value, end_line); });
}

void Machine::set_text_colour(int colour) {
  ZEPRA_TRACE({"set_text_colour", {{"colour", as_trace_int(colour)}}, {}});
  guarded([&] { display_.set_text_colour(colour); });
}

void Machine::hide_key_line() {
  ZEPRA_TRACE({"hide_key_line", {}, {}});
  guarded([&] { display_.hide_key_line(); });
}

void Machine::show_key_line() {
  ZEPRA_TRACE({"show_key_line", {}, {}});
  guarded([&] { display_.show_key_line(); });
}

void Machine::set_pixel(int x, int y, int colour) {
  ZEPRA_TRACE({"set_pixel",
               {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}, {"colour", as_trace_int(colour)}},
               {}});
  guarded([&] { display_.set_pixel(x, y, colour); });
}

int Machine::read_pixel(int x, int y) {
  int colour = 0;
  try {
    colour = display_.read_pixel(x, y);
  } catch (const ServiceError& error) {
    ZEPRA_TRACE({"read_pixel", {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}}, {}});
    fail(error.what());
  }
  ZEPRA_TRACE(
      {"read_pixel", {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}}, as_trace_int(colour)});
  return colour;
}

void Machine::draw_line(int x1, int y1, int x2, int y2, int colour) {
  ZEPRA_TRACE({"draw_line",
               {{"x1", as_trace_int(x1)},
                {"y1", as_trace_int(y1)},
                {"x2", as_trace_int(x2)},
                {"y2", as_trace_int(y2)},
                {"colour", as_trace_int(colour)}},
               {}});
  guarded([&] { display_.draw_line(x1, y1, x2, y2, colour); });
}

void Machine::fill_box(int x1, int y1, int x2, int y2, int colour) {
  ZEPRA_TRACE({"fill_box",
               {{"x1", as_trace_int(x1)},
                {"y1", as_trace_int(y1)},
                {"x2", as_trace_int(x2)},
                {"y2", as_trace_int(y2)},
                {"colour", as_trace_int(colour)}},
               {}});
  guarded([&] { display_.fill_box(x1, y1, x2, y2, colour); });
}

void Machine::flood_fill(int x, int y, int fill_colour, std::optional<int> border_colour) {
  if (observer_ != nullptr) {
    TraceRecord record{
        "flood_fill",
        {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}, {"fill", as_trace_int(fill_colour)}},
        {}};
    if (border_colour) record.arguments.push_back({"border", as_trace_int(*border_colour)});
    trace(std::move(record));
  }
  guarded([&] { display_.flood_fill(x, y, fill_colour, border_colour); });
}

void Machine::draw_circle(int centre_x, int centre_y, int radius, int colour) {
  ZEPRA_TRACE({"draw_circle",
               {{"x", as_trace_int(centre_x)},
                {"y", as_trace_int(centre_y)},
                {"radius", as_trace_int(radius)},
                {"colour", as_trace_int(colour)}},
               {}});
  guarded([&] { display_.draw_circle(centre_x, centre_y, radius, colour); });
  // Each ring takes long enough to be seen growing.
  clock_.advance_ns(kDrawCircleCostNs);
  pace(PacePoint::Drawing);
}

BlockImage Machine::capture_block(int x1, int y1, int x2, int y2) {
  BlockImage image;
  auto record = [&](std::optional<TraceValue> result) {
    ZEPRA_TRACE({"capture_block",
                 {{"x1", as_trace_int(x1)},
                  {"y1", as_trace_int(y1)},
                  {"x2", as_trace_int(x2)},
                  {"y2", as_trace_int(y2)}},
                 std::move(result)});
  };
  try {
    image = display_.capture_block(x1, y1, x2, y2);
  } catch (const ServiceError& error) {
    record(std::nullopt);
    fail(error.what());
  }
  if (observer_ != nullptr) record(block_text(image));
  return image;
}

void Machine::stamp_block(int x, int y, const BlockImage& image) {
  ZEPRA_TRACE({"stamp_block", {{"x", as_trace_int(x)}, {"y", as_trace_int(y)}}, {}});
  guarded([&] { display_.stamp_block(x, y, image); });
}

// ---- Keyboard, pause, tone, random, end ----

KeyString Machine::poll_key() {
  ++polls_;
  pace(PacePoint::KeyPoll);
  KeyString key = keyboard_.poll();
  ZEPRA_TRACE({"poll_key", {}, key});
  return key;
}

void Machine::rest_between_polls() {
  host_.wait_for_input(*this);
}

void Machine::idle_pause(int count) {
  ZEPRA_TRACE({"idle_pause", {{"count", as_trace_int(count)}}, {}});
  if (count <= 0) return;
  clock_.advance_ns(static_cast<EmulatedNs>(count) * kNsPerCount);
  pace(PacePoint::Pause);
}

void Machine::play_tone(int frequency_hz, double duration_ticks) {
  ZEPRA_TRACE(
      {"play_tone", {{"frequency", as_trace_int(frequency_hz)}, {"duration", duration_ticks}}, {}});
  if (frequency_hz < kLowestFrequencyHz || frequency_hz > kHighestFrequencyHz ||
      !(duration_ticks >= 0.0) || duration_ticks >= kDurationLimitTicks) {
    fail(kIllegalFunctionCall);
  }
  long long units = static_cast<long long>(std::floor(duration_ticks * 32.0 + 0.5));
  if (units > kMostToneUnits) units = kMostToneUnits;
  if (units == 0) {
    speaker_.stop(clock_.now_ns());
    return;
  }
  // A tone still sounding runs its full time first; the host may deliver a
  // break meanwhile, which silences it.
  while (speaker_.sounding(clock_.now_ns())) {
    clock_.advance_to_ns(speaker_.current_end_ns());
    pace(PacePoint::Tone);
  }
  if (keyboard_.take_break_note()) {
    display_.line_end();
    display_.print_text("*Break*", false);
    display_.line_end();
    display_.hide_key_line();
    speaker_.stop(clock_.now_ns());
    display_.show_cursor_mark();
    end_with({ProgramEnd::Reason::Break, kExitSuccess, {}});
  }
  const int divisor = static_cast<int>(kTimerInputHz / frequency_hz);
  const EmulatedNs start_ns = clock_.now_ns();
  speaker_.start(start_ns, start_ns + tone_units_to_ns(units), divisor);
  // The tone is heard for a moment before the game's next call.
  clock_.advance_ns(kPlayToneCostNs);
  pace(PacePoint::Tone);
}

void Machine::stop_tone() {
  ZEPRA_TRACE({"stop_tone", {}, {}});
  speaker_.stop(clock_.now_ns());
}

float Machine::random_unit() {
  const float value = random_.next();
  ZEPRA_TRACE({"random_unit", {}, static_cast<double>(value)});
  return value;
}

void Machine::end_program() {
  ZEPRA_TRACE({"end_program", {}, {}});
  display_.line_end();
  display_.hide_key_line();
  display_.switch_to_mode(display_.startup_mode());
  speaker_.stop(clock_.now_ns());
  display_.show_cursor_mark();
  end_with({ProgramEnd::Reason::Normal, kExitSuccess, {}});
}

void Machine::press_break() {
  keyboard_.set_break_note();
  speaker_.stop(clock_.now_ns());
}

}  // namespace services
