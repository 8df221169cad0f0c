// The window host's pace, events, picture and end. The game thread does all
// of it: the host only ever runs inside a call from the machine.
#include "hosts/sdl/window_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>

#include "app_options.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/png_writer.hpp"

namespace hosts::sdl {

namespace {

constexpr RealNs kNever = std::numeric_limits<RealNs>::max();
// A deadline this close counts as reached: the sleep granularity is 1 ms.
constexpr RealNs kCloseEnoughNs = 500'000;
// Even with nothing to wake for, look round this often (a lost wake-up
// costs at most this much).
constexpr int kLongestSleepMs = 500;

bool is_modifier_or_lock(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

}  // namespace

WindowHost::WindowHost(GameWindow& window, SpeakerAudio* audio, const StopSignals& stop_signals,
                       int pace_percent)
    : window_(window),
      audio_(audio),
      stop_signals_(stop_signals),
      pacer_(pace_percent),
      frame_interval_ns_(window.frame_interval_ns()) {}

RealNs WindowHost::real_now_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              started_)
      .count();
}

void WindowHost::keep_pace(services::Machine& machine, services::PacePoint /*point*/) {
  const RealNs due_ns = pacer_.due_real_ns(machine.now_ns(), real_now_ns());
  // Tones go to the sound before the sleep, so they are heard on time.
  hand_over_sound(machine);
  if (serve(machine.display(), &machine, due_ns, false) == Outcome::StopAsked) stop_run();
  // A break key during the sleep has cut the tone.
  hand_over_sound(machine);
}

void WindowHost::wait_for_input(services::Machine& machine) {
  if (serve(machine.display(), &machine, kNever, true) == Outcome::StopAsked) stop_run();
  // Emulated time stood still while the game waited: start afresh from here
  // so that no debt has built up.
  pacer_.anchor(machine.now_ns(), real_now_ns());
  hand_over_sound(machine);
}

void WindowHost::program_ended(const services::Machine& machine) {
  hand_over_sound(machine);
  if (stop_asked_ || stopped_by_host_) return;
  if (!shows_anything(machine.display())) return;
  serve(machine.display(), nullptr, real_now_ns() + kLingerNs, true);
}

void WindowHost::stop_run() {
  stopped_by_host_ = true;
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
}

void WindowHost::hand_over_sound(const services::Machine& machine) {
  if (audio_ == nullptr) return;
  audio_->hand_over(machine.speaker(), machine.now_ns(), pacer_.emulated_at(real_now_ns()));
}

WindowHost::Outcome WindowHost::serve(const services::Display& display,
                                      services::Machine* typing_target, RealNs deadline_ns,
                                      bool until_key) {
  for (;;) {
    bool key_arrived = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
      key_arrived = handle(event, display, typing_target) || key_arrived;
    }
    if (stop_signals_.requested()) stop_asked_ = true;
    if (stop_asked_) return Outcome::StopAsked;
    const RealNs now_ns = real_now_ns();
    const RealNs picture_wake_ns = present_if_due(display, now_ns);
    if (key_arrived && until_key) return Outcome::KeyArrived;
    if (deadline_ns - now_ns <= kCloseEnoughNs) return Outcome::DeadlineReached;

    const RealNs wake_ns = std::min(deadline_ns, picture_wake_ns);
    const RealNs sleep_ns = std::max<RealNs>(0, wake_ns - now_ns);
    const int timeout_ms =
        static_cast<int>(std::clamp<RealNs>((sleep_ns + 999'999) / 1'000'000, 1, kLongestSleepMs));
    if (SDL_WaitEventTimeout(&event, timeout_ms) == 1) {
      // Taken here, handled here; the loop then drains whatever followed it.
      if (handle(event, display, typing_target) && until_key) {
        if (stop_asked_) return Outcome::StopAsked;
        present_if_due(display, real_now_ns());
        return Outcome::KeyArrived;
      }
    }
  }
}

bool WindowHost::handle(const SDL_Event& event, const services::Display& display,
                        services::Machine* typing_target) {
  switch (event.type) {
    case SDL_QUIT:
      stop_asked_ = true;
      return false;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          stop_asked_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          redraw_asked_ = true;
          frame_interval_ns_ = window_.frame_interval_ns();
          break;
        default:
          break;
      }
      return false;
    case SDL_KEYDOWN: {
      const KeyDown key{event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod,
                        event.key.repeat != 0};
      const KeyResult result = translator_.key_down(key);
      if (result.toggle_fullscreen) {
        window_.toggle_fullscreen();
        redraw_asked_ = true;
      }
      if (result.screenshot) save_screenshot(display);
      if (typing_target == nullptr) {
        // The last screen is up: any real key press ends it, but not a held
        // key's repeat, a modifier, or the window's own keys.
        return !key.repeat && !is_modifier_or_lock(key.scancode) && !result.toggle_fullscreen &&
               !result.screenshot;
      }
      if (result.break_key) typing_target->press_break();
      for (const services::Keystroke& keystroke : result.keystrokes)
        typing_target->type_key(keystroke);
      return result.break_key || !result.keystrokes.empty();
    }
    case SDL_TEXTINPUT: {
      const KeyResult result = translator_.text_input(event.text.text);
      if (typing_target == nullptr) return false;
      for (const services::Keystroke& keystroke : result.keystrokes)
        typing_target->type_key(keystroke);
      return !result.keystrokes.empty();
    }
    default:
      return false;
  }
}

RealNs WindowHost::present_if_due(const services::Display& display, RealNs now_ns) {
  if (blink_revision_ != display.revision()) {
    blink_revision_ = display.revision();
    text_blinks_ = shows_blinking_text(display);
    cursor_blinks_ = shows_cursor_mark(display);
  }
  RealNs next_blink_ns = kNever;
  PictureKey key{display.revision(), true, true};
  if (text_blinks_) {
    key.text_lit = (now_ns / kTextBlinkHalfNs) % 2 == 0;
    next_blink_ns = std::min(next_blink_ns, (now_ns / kTextBlinkHalfNs + 1) * kTextBlinkHalfNs);
  }
  if (cursor_blinks_) {
    key.cursor_lit = (now_ns / kCursorBlinkHalfNs) % 2 == 0;
    next_blink_ns = std::min(next_blink_ns, (now_ns / kCursorBlinkHalfNs + 1) * kCursorBlinkHalfNs);
  }
  const bool changed = !shown_ || *shown_ != key;
  if (!changed && !redraw_asked_) return next_blink_ns;
  // Minimised or hidden: nothing to show; being shown again asks for a redraw.
  if (!window_.can_present()) return next_blink_ns;
  const RealNs slot_ns = last_present_ns_ + frame_interval_ns_;
  if (shown_ && now_ns < slot_ns) return std::min(slot_ns, next_blink_ns);
  if (changed) {
    common::render_rgb(display, frame_, {key.text_lit, key.cursor_lit});
    window_.show(frame_);
    shown_ = key;
  } else {
    window_.show_again();
  }
  redraw_asked_ = false;
  last_present_ns_ = now_ns;
  return next_blink_ns;
}

void WindowHost::save_screenshot(const services::Display& display) {
  std::string name;
  do {
    name = std::string(app::kProgramName) + "-screenshot-" + std::to_string(++screenshots_taken_) +
           ".png";
  } while (std::filesystem::exists(name));
  try {
    common::write_file_atomically(name, common::screen_png(display));
    std::cerr << app::kProgramName << ": screenshot saved as " << name << '\n';
  } catch (const std::exception& error) {
    std::cerr << app::kProgramName << ": " << error.what() << '\n';
  }
}

}  // namespace hosts::sdl
