// The window host: keeps the emulated PC in step with real time, shows its
// picture when it changed (at most once a display frame, and for the blink),
// types the window's keys into its keyboard, hands its speaker's tones to
// the sound, sleeps in the operating system while the game waits for a key,
// and ends the run when the window closes or a stop signal arrives.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "hosts/common/screen_render.hpp"
#include "hosts/sdl/frame_view.hpp"
#include "hosts/sdl/game_window.hpp"
#include "hosts/sdl/key_translation.hpp"
#include "hosts/sdl/real_time_pacer.hpp"
#include "hosts/sdl/speaker_audio.hpp"
#include "hosts/sdl/stop_signals.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

union SDL_Event;

namespace hosts::sdl {

class WindowHost : public services::Host {
 public:
  // How long the last screen stays up after the game ends, unless a key or
  // a close ends it sooner.
  static constexpr RealNs kLingerNs = 2'000'000'000;
  // Half periods of the blink: text as the CGA blinks it (16 frames of 60 Hz,
  // about twice a second), the cursor mark twice as fast.
  static constexpr RealNs kTextBlinkHalfNs = 266'666'667;
  static constexpr RealNs kCursorBlinkHalfNs = 133'333'333;

  // `audio` may be null (muted, or no device).
  WindowHost(GameWindow& window, SpeakerAudio* audio, const StopSignals& stop_signals,
             int pace_percent);

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  // Leaves the last screen up for a moment when it shows anything (the
  // farewell, an error, "*Break*"); after "B" (a cleared screen) or when the
  // host itself stopped the run, returns at once.
  void program_ended(const services::Machine& machine) override;

 private:
  enum class Outcome { DeadlineReached, KeyArrived, StopAsked };

  // Serves window events and the picture until real time `deadline_ns`, or
  // until a key arrives when `until_key`. Keys go to `typing_target` (none
  // while the last screen lingers, when a key only ends the linger).
  Outcome serve(const services::Display& display, services::Machine* typing_target,
                RealNs deadline_ns, bool until_key);
  // Handles one event; true when it was a key (or the break key).
  bool handle(const SDL_Event& event, const services::Display& display,
              services::Machine* typing_target);
  // Presents the picture if it changed and a frame slot is free; returns
  // when the picture next needs the host awake (a pending frame, a blink).
  RealNs present_if_due(const services::Display& display, RealNs now_ns);
  void hand_over_sound(const services::Machine& machine);
  // F12: the screen as a PNG in the current folder, named so none is overwritten.
  void save_screenshot(const services::Display& display);
  [[noreturn]] void stop_run();
  RealNs real_now_ns() const;

  struct PictureKey {
    std::uint64_t revision = 0;
    bool text_lit = true;
    bool cursor_lit = true;
    bool operator==(const PictureKey&) const = default;
  };

  GameWindow& window_;
  SpeakerAudio* audio_;
  const StopSignals& stop_signals_;
  RealTimePacer pacer_;
  KeyTranslator translator_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  bool stop_asked_ = false;
  bool stopped_by_host_ = false;
  // The picture.
  common::RgbFrame frame_;
  std::optional<PictureKey> shown_;
  bool redraw_asked_ = false;
  RealNs last_present_ns_ = 0;
  RealNs frame_interval_ns_;
  // What blinks on the screen, worked out once per display revision.
  std::optional<std::uint64_t> blink_revision_;
  bool text_blinks_ = false;
  bool cursor_blinks_ = false;
  int screenshots_taken_ = 0;
};

}  // namespace hosts::sdl
