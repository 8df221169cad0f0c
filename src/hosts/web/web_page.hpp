// What the web host needs of the browser page it runs in, as one small
// interface: the page's clock, a sleep that gives the browser its turn, the
// key events and requests that came in meanwhile, and the places the
// picture, the note, the sound and the files go. The page itself
// (browser_page.cpp with web/page.js) implements it; tests use a fake, so
// the host's pace, keys, recording and replay are testable natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/screen_render.hpp"

namespace hosts::web {

// One key press as the page saw it, with the lock keys' state as the event
// reported it (unknown where the browser does not say).
struct PageKey {
  std::string key;   // KeyboardEvent.key
  std::string code;  // KeyboardEvent.code
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
  bool repeat = false;
  std::optional<bool> caps_lock;
  std::optional<bool> num_lock;
};

// What the person asked of the page with its buttons or by dropping a file.
struct PageRequest {
  enum class Kind {
    SaveRecording,  // the save button
    Replay,         // a recording dropped or chosen: `text`, named `name`
    PlayAgain,      // the button offered after the game ended
    Share,          // the share button: a link that carries the recording
    Seek,           // a place picked on the replay's timeline: `text` is 0..1
    OpenMenu,       // the menu button (a touch screen has no Esc)
    MenuPoint,      // the pointer over the picture: `text` is "X Y" of the 320x200 screen
    MenuPick,       // a press (click, tap) on the picture at "X Y"
    PadButton,  // a gamepad's button pressed: `name` as pad_map names it, `text` the pad's number
  };
  Kind kind = Kind::SaveRecording;
  std::string name;
  std::string text;
};

class Page {
 public:
  virtual ~Page() = default;

  // The page's monotonic clock, nanoseconds.
  virtual std::int64_t now_ns() = 0;
  // Gives the browser its turn for about `ns`, or less when a key or a
  // request arrives.
  virtual void sleep(std::int64_t ns) = 0;
  // The next key press that came in, oldest first.
  virtual std::optional<PageKey> next_key() = 0;
  // The next request, oldest first.
  virtual std::optional<PageRequest> next_request() = 0;

  // The picture (320x200 or 640x200 screen pixels).
  virtual void show(const common::RgbFrame& frame) = 0;
  // The note below the picture: its text and its pixels in the game's font;
  // an empty text hides it.
  virtual void set_note(std::string_view text, const common::RgbFrame& pixels) = 0;
  // What is going on, for the page's status line ("recording", "replay of
  // FILE (Esc ends it)", an error).
  virtual void set_status(std::string_view text) = 0;

  // The sound's clock in seconds, or nullopt while the page has no sound
  // (before the first key or click, when the browser allows none).
  virtual std::optional<double> sound_now_s() = 0;
  // A tone of `frequency_hz` from `start_s` to `end_s` on the sound's clock;
  // the same `sequence` again moves the end of a tone already given.
  virtual void play_tone(std::uint64_t sequence, double start_s, double end_s,
                         double frequency_hz) = 0;

  // Offers `text` as a file to save under `name`.
  virtual void offer_file(std::string_view name, std::string_view text) = 0;
  // The replay's timeline below the picture: where each round starts and
  // where the replay stands, as fractions of its length (0..1), and the
  // place in words ("round 5 of 17, 3 : 1"). No rounds and a place below 0
  // hide it.
  virtual void set_timeline(const std::vector<double>& round_starts, double place,
                            std::string_view place_text) = 0;
  // Offers `text`, the recording named `name`, as a link to share: the page
  // packs it into the address.
  virtual void offer_link(std::string_view name, std::string_view text) = 0;
  // More of the call trace (only when the page was asked for one).
  virtual void append_trace(std::string_view text) = 0;
  // The game has ended: the page says `message` (empty after the farewell)
  // and offers to start again.
  virtual void game_over(std::string_view message) = 0;

  // The menu is open (the pointer's moves over the picture then matter)
  // or closed again.
  virtual void menu_opened(bool open) = 0;
  // The browser's storage, which outlasts the page: the text kept under
  // `name` ("" when none), and keeping one ("" removes it). False when the
  // browser refuses (full, or storage turned off).
  virtual std::string stored(std::string_view name) = 0;
  virtual bool store(std::string_view name, std::string_view text) = 0;
  // The settings the page itself applies: the sound on or off, the
  // picture's pixels square or at the monitor's 4:3.
  virtual void use_settings(bool sound, bool square_pixels) = 0;
  // Opens the page again with the address's query `query` ("?relay=...&join=CODE").
  virtual void open_address(std::string_view query) = 0;
};

}  // namespace hosts::web
