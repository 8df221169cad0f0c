// The Page the web host runs in, for real: the browser's clock, sleep and
// events through a few JavaScript calls into web/page.js (which keeps the
// key events and requests until the host takes them, and owns the canvas,
// the note, Web Audio and the downloads). Only in the WebAssembly build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/web/web_page.hpp"

namespace hosts::web {

class BrowserPage : public Page {
 public:
  std::int64_t now_ns() override;
  void sleep(std::int64_t ns) override;
  std::optional<PageKey> next_key() override;
  std::optional<PageRequest> next_request() override;
  void show(const common::RgbFrame& frame) override;
  void set_note(std::string_view text, const common::RgbFrame& pixels) override;
  void set_status(std::string_view text) override;
  std::optional<double> sound_now_s() override;
  void play_tone(std::uint64_t sequence, double start_s, double end_s,
                 double frequency_hz) override;
  void offer_file(std::string_view name, std::string_view text) override;
  void offer_link(std::string_view name, std::string_view text) override;
  void set_timeline(const std::vector<double>& round_starts, double place,
                    std::string_view place_text) override;
  void append_trace(std::string_view text) override;
  void game_over(std::string_view message) override;
  void menu_opened(bool open) override;
  std::string stored(std::string_view name) override;
  bool store(std::string_view name, std::string_view text) override;
  void use_settings(bool sound, bool square_pixels) override;
  void open_address(std::string_view query) override;

  // What the page's address asks for: ?pace=PERCENT and ?trace.
  static int pace_percent();
  static bool wants_trace();
  // The computer the address asks for: ?computer=1|2|both, ?demo (both),
  // and ?level=easy|normal|hard; "" for none or a word it does not know.
  static std::string computer_cycles();
  static std::string computer_level();
  // The relay the address names (?relay=ws://HOST), or "".
  static std::string relay_url();
  // Whether the page plays by touch (web/page.js marks a touch screen).
  static bool touch_screen();

 private:
  // Colours as the canvas takes them: red, green, blue, alpha bytes, for
  // the rectangle x, y, width, height of `frame`.
  const std::uint8_t* rgba_of(const common::RgbFrame& frame, int x, int y, int width, int height);
  std::vector<std::uint8_t> rgba_;
  // The picture last shown: only what changed since goes to the canvas, so
  // the browser redraws only that part of the page.
  common::RgbFrame shown_;
};

}  // namespace hosts::web
