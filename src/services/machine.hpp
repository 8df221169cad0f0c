// The emulated PC the game runs on: the one object that holds every piece of
// display, keyboard, speaker, clock and random state. The game calls its
// operations as plain synchronous calls; a host feeds it keystrokes and reads
// its state. An out-of-range call ends the program with "Illegal function
// call" (status 1); end_program ends it normally (status 0). Both arrive in
// main as a thrown ProgramEnd.
#pragma once

#include <optional>
#include <string_view>

#include "services/call_trace.hpp"
#include "services/clock.hpp"
#include "services/display.hpp"
#include "services/host.hpp"
#include "services/keyboard.hpp"
#include "services/random_unit.hpp"
#include "services/service_error.hpp"
#include "services/speaker.hpp"

namespace services {

class Machine {
 public:
  // The machine starts on the 80-column text screen (mode 2), which is the
  // start-up mode end_program returns to.
  explicit Machine(Host& host, CallObserver* observer = nullptr);

  // ---- Display operations (see Display for their rules) ----
  void set_graphics_screen();
  void set_text_screen();
  void set_text_width(int columns);
  void clear_screen();
  void move_cursor(int row, int column);
  void print_text(std::string_view text, bool end_line);
  void print_number(int value, bool end_line);
  void set_text_colour(int colour);
  void hide_key_line();
  void show_key_line();
  void set_pixel(int x, int y, int colour);
  int read_pixel(int x, int y);
  void draw_line(int x1, int y1, int x2, int y2, int colour);
  void fill_box(int x1, int y1, int x2, int y2, int colour);
  void flood_fill(int x, int y, int fill_colour, std::optional<int> border_colour = std::nullopt);
  void draw_circle(int centre_x, int centre_y, int radius, int colour);
  BlockImage capture_block(int x1, int y1, int x2, int y2);
  void stamp_block(int x, int y, const BlockImage& image);

  // ---- Keyboard, pause, tone, random numbers, end ----
  // Never waits: the break note as code 3, else the oldest key, else "".
  KeyString poll_key();
  // Between two polls of a wait for a key that found nothing: lets the host
  // sleep until something happens. Not a game-visible operation; not traced.
  void rest_between_polls();
  // An idle wait of `count` counts of emulated time.
  void idle_pause(int count);
  // A tone of `frequency_hz` (37..32767) for `duration_ticks` clock ticks
  // (0 <= duration < 65536; fractions allowed). Waits only for a tone still
  // sounding. Ends the program with "*Break*" if the break note is set.
  void play_tone(int frequency_hz, double duration_ticks);
  void stop_tone();
  // The next value of the fixed random sequence, 0 <= r < 1.
  float random_unit();
  [[noreturn]] void end_program();

  // ---- What hosts use ----
  const Display& display() const { return display_; }
  const Speaker& speaker() const { return speaker_; }
  EmulatedNs now_ns() const { return clock_.now_ns(); }
  std::size_t keys_waiting() const { return keyboard_.waiting(); }
  bool break_note() const { return keyboard_.break_note(); }
  // A keystroke arrives; false when the full type-ahead dropped it.
  bool type_key(Keystroke keystroke) { return keyboard_.type(keystroke); }
  // The break key: sets the break note and silences any tone at once.
  void press_break();
  // How many times poll_key has been called (hosts count polls with it).
  std::uint64_t polls() const { return polls_; }
  // How many times the host has been asked to keep pace: every moment at
  // which the game could notice the outside world. Deterministic, like polls,
  // so a recording can place a keystroke at the exact moment it arrived.
  std::uint64_t moments() const { return moments_; }
  // How many game calls have been made so far: each one a trace would
  // record, counted whether or not anyone observes them.
  std::uint64_t calls() const { return calls_; }

  // ---- Keeping a moment of a run (a replay's checkpoints) ----
  // Everything the machine holds but its host and its observer. Restored
  // into a fresh machine of the same program, the machine goes on exactly
  // as the one it was taken from went on from that point.
  struct Snapshot {
    Display display{80};
    Keyboard keyboard;
    Speaker speaker;
    EmulatedClock clock;
    RandomUnitGenerator random;
    std::uint64_t polls = 0;
    std::uint64_t moments = 0;
    std::uint64_t calls = 0;
  };
  Snapshot snapshot() const {
    return {display_, keyboard_, speaker_, clock_, random_, polls_, moments_, calls_};
  }
  void restore(const Snapshot& kept);

 private:
  // Tells the observer of a call, if there is one. `describe` makes the
  // record only then, so a run without a trace pays nothing for it.
  template <typename Describe>
  void traced(Describe&& describe);
  // One display operation: traced, then run; an argument out of range ends
  // the program with the service's message.
  template <typename Describe, typename Operation>
  void display_call(Describe&& describe, Operation&& operation);
  // The same for an operation that returns a value: `describe` takes the
  // result as traced, or nothing when the operation failed.
  template <typename Describe, typename Query>
  auto display_query(Describe&& describe, Query&& query);
  [[noreturn]] void fail(const char* message);
  [[noreturn]] void end_with(ProgramEnd end);
  void pace(PacePoint point) {
    ++moments_;
    host_.keep_pace(*this, point);
  }

  Host& host_;
  CallObserver* observer_;
  Display display_{80};
  Keyboard keyboard_;
  Speaker speaker_;
  EmulatedClock clock_;
  RandomUnitGenerator random_;
  std::uint64_t polls_ = 0;
  std::uint64_t moments_ = 0;
  std::uint64_t calls_ = 0;
};

}  // namespace services
