// The window host's pace, events, picture and end. The game thread does all
// of it: the host only ever runs inside a call from the machine.
#include "hosts/sdl/window_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>

#include "hosts/common/gate_hold.hpp"
#include "hosts/common/menu_picture.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/pad_map.hpp"
#include "hosts/common/screenshot.hpp"
#include "hosts/sdl/window_menu.hpp"
#include "program_identity.hpp"

namespace hosts::sdl {

namespace {

constexpr common::RealNs kNever = std::numeric_limits<common::RealNs>::max();
// A deadline this close counts as reached: the sleep granularity is 1 ms.
constexpr common::RealNs kCloseEnoughNs = 500'000;
// Even with nothing to wake for, look round this often (a lost wake-up
// costs at most this much).
constexpr int kLongestSleepMs = 500;
// The timeline below a replay's picture: as wide as the screen's 40 cells.
constexpr int kTimelineColumns = 40;

bool is_modifier_or_lock(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

}  // namespace

WindowHost::WindowHost(GameWindow& window, SpeakerAudio* audio, const StopSignals& stop_signals,
                       int pace_percent, run::Run& run)
    : window_(window),
      audio_(audio),
      stop_signals_(stop_signals),
      pacer_(pace_percent),
      frame_interval_ns_(window.frame_interval_ns()),
      run_(run),
      base_pace_percent_(pace_percent) {}

void WindowHost::record_to(std::string_view file_name) {
  recording_name_ = file_name;
  mode_text_ = player_ != nullptr ? "replay of " + replay_name_ + " (T takes over; recording to " +
                                        recording_name_ + ")"
                                  : "recording to " + recording_name_;
}

void WindowHost::recording_failed(std::string_view why) {
  mode_text_ = "NOT recording: " + std::string(why);
}

void WindowHost::replay_from(common::ScriptPlayer& player, std::string_view file_name) {
  player_ = &player;
  replay_name_ = file_name;
  replay_keys_.follow(player);
  run_.add_host_source(replay_keys_);
  mode_text_ = "replay of " + std::string(file_name) + " (Esc: menu)";
}

common::RealNs WindowHost::real_now_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              started_)
      .count();
}

void WindowHost::seek_in(const common::ReplayIndex& index) {
  index_ = &index;
  run_.resume_seeks_from(index);
  show_note();
}

void WindowHost::replay_started_again(common::ScriptPlayer& player) {
  player_ = &player;
  // A new machine counts its display's revisions afresh: what was shown and
  // held is known by revision, so it is forgotten.
  picture_.forget();
  prompt_hold_ = PromptHold{};
}

void WindowHost::keep_pace(services::Machine& machine, services::PacePoint point) {
  const common::HostMoment now = common::HostMoment::at_pace(machine, point);
  run_.call_began(now);
  place_ = {machine.moments(), machine.polls(), machine.now_ns()};
  if (passing_silently(machine)) {
    play_sources(machine, now);
    return;
  }
  const common::RealNs due_ns = pacer_.due_real_ns(machine.now_ns(), real_now_ns());
  // Tones go to the sound before the sleep, so they are heard on time.
  hand_over_sound(machine);
  in_play_ = true;
  const Outcome slept = serve(machine.display(), keyboard(machine), due_ns, false);
  in_play_ = false;
  if (slept == Outcome::StopAsked) stop_run();
  act_on_seek();
  if (run_.gate() != nullptr) wait_at_gate(machine, now, keyboard(machine));
  // The other sources' keys come when a player's would: during the sleep,
  // so a break cuts a tone that has been heard for a while, as it did live.
  play_sources(machine, now);
  // A break key during the sleep has cut the tone.
  hand_over_sound(machine);
}

void WindowHost::wait_for_input(services::Machine& machine) {
  if (player_ != nullptr) {
    rest_in_replay(machine);
    return;
  }
  const common::HostMoment now = common::HostMoment::at_rest(machine);
  run_.call_began(now);
  if (run_.gate() != nullptr) {
    // The gate decides where the rest ends: the local keys go to it, and the
    // poll after the rest runs once both sides agree on it.
    wait_at_gate(machine, now, keyboard(machine));
    play_sources(machine, now);
    pacer_.anchor(machine.now_ns(), real_now_ns());
    hand_over_sound(machine);
    return;
  }
  play_sources(machine, now);
  if (machine.keys_waiting() > 0 || machine.break_note()) {
    hold_answered_prompt(machine);
  } else if (serve(machine.display(), keyboard(machine), kNever, true) == Outcome::StopAsked) {
    stop_run();
  }
  // Emulated time stood still while the game waited: start afresh from here
  // so that no debt has built up.
  pacer_.anchor(machine.now_ns(), real_now_ns());
  hand_over_sound(machine);
}

void WindowHost::show_end_reason(const std::string& reason) {
  end_title_ = reason;
  end_reason_ = reason;
  for (char& c : end_reason_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void WindowHost::program_ended(const services::Machine& machine) {
  hand_over_sound(machine);
  if (menu_at_end_ && menu_ != nullptr) {
    // The wait for the peer given up: the menu opens over the end and its
    // reason; Quit or a way to play goes on from there, Esc (Resume) leaves
    // the last screen up with the reason, as any session's early end.
    lingering_ = true;
    show_note();
    menu_open_ = true;
    if (!wait_in_menu(machine.display())) return;
  }
  if (!end_reason_.empty() && !stop_asked_) {
    // The player should read why before the window goes.
    lingering_ = true;
    show_note();
    serve(machine.display(), nullptr, kNever, true);
    return;
  }
  if (stop_asked_ || stopped_by_host_) return;
  if (!common::shows_anything(machine.display())) return;
  lingering_ = true;
  serve(machine.display(), nullptr, real_now_ns() + kLingerNs, true);
}

void WindowHost::rest_in_replay(services::Machine& machine) {
  // The script has nothing more to type: the run ends as a headless one
  // would, and the last screen lingers as after the game's own end.
  if (player_->finished())
    throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
  const common::HostMoment now = common::HostMoment::at_rest(machine);
  // The recorder (of a replay to be taken over) hears every call.
  run_.call_began(now);
  play_sources(machine, now);
  // A rest belongs to its poll's moment: passed silently like it.
  if (run_.silent()) return;
  // The poll before this rest found the type-ahead empty and took any break,
  // so whatever waits now is the script's answer.
  if (machine.keys_waiting() > 0 || machine.break_note()) hold_answered_prompt(machine);
  act_on_seek();
  pacer_.anchor(machine.now_ns(), real_now_ns());
  hand_over_sound(machine);
}

void WindowHost::hold_answered_prompt(services::Machine& machine) {
  if (!prompt_hold_.hold_now(machine.display().revision())) return;
  const common::RealNs hold_until_ns = real_now_ns() + pacer_.real_length_ns(kPromptHoldNs);
  // A person may still type during the hold (not in a replay): their keys
  // come after the source's, as on one keyboard.
  if (serve(machine.display(), keyboard(machine), hold_until_ns, false) == Outcome::StopAsked) {
    stop_run();
  }
}

bool WindowHost::passing_silently(const services::Machine& machine) {
  bool landed = false;
  if (run_.passes_silently(machine, landed)) return true;
  if (!landed) return false;
  land(machine);
  if (take_over_at_landing_) {
    take_over_at_landing_ = false;
    hand_over_to_keyboard();
  }
  return false;
}

void WindowHost::land(const services::Machine& machine) {
  // Real time starts afresh here, and so does the sound: what the silent
  // run passed is not owed.
  pacer_.anchor(machine.now_ns(), real_now_ns());
  if (audio_ != nullptr) audio_->start_afresh(machine.speaker(), pacer_.pace_percent());
  sound_afresh_ = false;
  redraw_asked_ = true;
}

void WindowHost::act_on_seek() {
  run_.act_on_seek(place_, seek_asked_, take_over_asked_);
}

void WindowHost::take_over() {
  // The T's own text must not reach the game (at a prompt it would start
  // the round).
  swallow_next_text_ = true;
  if (run_.traced_further()) {
    // The trace holds the replay further on already; the new play would
    // contradict it.
    message_ = "T takes over only as far as the trace reached: go on there first (End)";
    message_until_ns_ = real_now_ns() + kMessageNs;
    return;
  }
  if (!recording_name_.empty()) {
    // The recording so far heard nothing: the run starts again, records
    // from its first call and is taken over where T was pressed (see
    // act_on_seek).
    take_over_asked_ = true;
    return;
  }
  hand_over_to_keyboard();
}

void WindowHost::hand_over_to_keyboard() {
  replay_keys_.take_over();
  run_.players_join();
  player_ = nullptr;
  index_ = nullptr;
  run_.stop_running_silently();
  seek_asked_.reset();
  timeline_.clear();
  mode_text_ = recording_name_.empty()
                   ? "taken over from the replay of " + replay_name_
                   : "recording to " + recording_name_ + " (taken over from " + replay_name_ + ")";
  show_note();
}

void WindowHost::ask_seek(std::optional<common::SeekTarget> target) {
  if (target) seek_asked_ = target;
}

void WindowHost::seek_to_fraction(double fraction) {
  if (index_ == nullptr) return;
  const common::SeekTarget target = common::target_at_fraction(*index_, fraction);
  // A drag repeats the same place often: only a new one is a seek.
  if (!target.reached(place_) || target.behind(place_)) ask_seek(target);
}

bool WindowHost::handle_replay_key(SDL_Keycode symbol) {
  if (index_ == nullptr) return false;
  using common::ReplayControl;
  std::optional<ReplayControl> control;
  switch (symbol) {
    case SDLK_LEFT:
      control = ReplayControl::BackFiveSeconds;
      break;
    case SDLK_RIGHT:
      control = ReplayControl::OnFiveSeconds;
      break;
    case SDLK_PAGEUP:
      control = ReplayControl::PreviousRound;
      break;
    case SDLK_PAGEDOWN:
      control = ReplayControl::NextRound;
      break;
    case SDLK_HOME:
      control = ReplayControl::Start;
      break;
    case SDLK_END:
      control = ReplayControl::FinalScore;
      break;
    case SDLK_t:
      take_over();
      return true;
    case SDLK_SPACE:
      // Held as by the Pause key; the next key press goes on.
      paused_ = true;
      return true;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
    case SDLK_MINUS:
    case SDLK_KP_MINUS: {
      const bool faster = symbol == SDLK_PLUS || symbol == SDLK_EQUALS || symbol == SDLK_KP_PLUS;
      speed_percent_ =
          faster ? common::faster_speed(speed_percent_) : common::slower_speed(speed_percent_);
      const common::RealNs now_ns = real_now_ns();
      pacer_.change_pace(base_pace_percent_ * speed_percent_ / 100, pacer_.emulated_at(now_ns),
                         now_ns);
      sound_afresh_ = true;
      return true;
    }
    default:
      return false;
  }
  ask_seek(common::target_for(*control, *index_, place_));
  return true;
}

std::string WindowHost::replay_place_text() const {
  if (index_ == nullptr) return {};
  std::string text = "replay: " + common::describe_place(*index_, place_.moment);
  if (speed_percent_ != 100) text += " at " + common::speed_text(speed_percent_);
  return text;
}

void WindowHost::wait_at_gate(services::Machine& machine, const common::HostMoment& now,
                              keys::KeySink* keyboard) {
  begin_wait_.hold([&] {
    common::hold_at_gate(
        *run_.gate(), now, machine, pacer_, stopped_by_host_,
        [&] {
          // The window's events, and the link's news, end the wait.
          gate_news_ends_serve_ = true;
          const Outcome outcome = serve(machine.display(), keyboard, kNever, true);
          gate_news_ends_serve_ = false;
          if (outcome == Outcome::StopAsked) cancel_asked_ ? cancel_wait() : stop_run();
        },
        [this] { return real_now_ns(); });
  });
}

void WindowHost::play_sources(services::Machine& machine, const common::HostMoment& now) {
  try {
    run_.sources_type(now, machine);
  } catch (const services::ProgramEnd&) {
    // `end`, or an output that failed: stopped where it stands, no lingering.
    stopped_by_host_ = true;
    throw;
  }
}

void WindowHost::stop_run() {
  stopped_by_host_ = true;
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
}

void WindowHost::cancel_wait() {
  cancel_asked_ = false;
  menu_at_end_ = true;
  stopped_by_host_ = true;
  throw common::BeginWait::given_up();
}

void WindowHost::hand_over_sound(const services::Machine& machine) {
  if (audio_ == nullptr && open_sound_ && picture_.shown_any()) {
    opened_sound_ = open_sound_();
    audio_ = opened_sound_.get();
    open_sound_ = nullptr;
    // Opened at the pace the run began with.
    if (pacer_.pace_percent() != base_pace_percent_) sound_afresh_ = true;
  }
  if (audio_ == nullptr) return;
  if (sound_afresh_) {
    // A new speed: the sound's placing of tones starts again at it.
    audio_->start_afresh(machine.speaker(), pacer_.pace_percent());
    sound_afresh_ = false;
  }
  audio_->hand_over(machine.speaker(), machine.now_ns(), pacer_.emulated_at(real_now_ns()));
}

WindowHost::Outcome WindowHost::serve(const services::Display& display,
                                      keys::KeySink* typing_target, common::RealNs deadline_ns,
                                      bool until_key) {
  for (;;) {
    if (loop_hook_) loop_hook_();
    if (!note_started_) {
      note_started_ = true;
      show_note();
    }
    bool key_arrived = false;
    SDL_Event event;
    // Once Esc has opened the menu, what follows it is the menu's; once a
    // key asked for a seek, what follows it goes from where it lands.
    while (!menu_open_ && !seek_asked_ && !take_over_asked_ && SDL_PollEvent(&event) == 1) {
      key_arrived = handle(event, display, typing_target) || key_arrived;
    }
    if (stop_signals_.requested()) stop_asked_ = true;
    if (stop_asked_ || cancel_asked_) return Outcome::StopAsked;
    if ((seek_asked_ || take_over_asked_) && typing_target != nullptr) return Outcome::SeekAsked;
    if (paused_ || menu_open_) {
      const std::optional<common::RealNs> held_ns =
          paused_ ? wait_out_pause(display) : wait_in_menu(display);
      if (!held_ns) return Outcome::StopAsked;
      // The hold took no emulated time: what was due is due that much later.
      pacer_.skip(*held_ns);
      deadline_ns += *held_ns;
      continue;
    }
    const common::RealNs now_ns = real_now_ns();
    watch_locks();
    const common::RealNs title_wake_ns = refresh_title(now_ns);
    // A key the game waits for reaches it before anything is shown: what
    // the game draws for it then comes in one picture with the note the key
    // cleared, rather than a frame after that note's redraw.
    if (key_arrived && until_key) return Outcome::KeyArrived;
    const common::RealNs picture_wake_ns = present_if_due(display, now_ns);
    if (deadline_ns - now_ns <= kCloseEnoughNs) return Outcome::DeadlineReached;

    // Resting at a prompt: a silent sound device is let go, so that its
    // audio thread does not wake the program a couple of hundred times a
    // second (the next tone opens it again).
    if (until_key && audio_ != nullptr) audio_->rest_if_silent();
    const common::RealNs wake_ns = std::min({deadline_ns, picture_wake_ns, title_wake_ns});
    const common::RealNs sleep_ns = std::max<common::RealNs>(0, wake_ns - now_ns);
    const int timeout_ms = static_cast<int>(
        std::clamp<common::RealNs>((sleep_ns + 999'999) / 1'000'000, 1, kLongestSleepMs));
    bool gate_news = false;
    if (wait_for_event(event, timeout_ms, gate_news)) {
      // Taken here, handled here; the loop then drains whatever followed it.
      if (handle(event, display, typing_target) && until_key && !menu_open_) {
        if (stop_asked_) return Outcome::StopAsked;
        return Outcome::KeyArrived;
      }
    }
    if (gate_news && gate_news_ends_serve_) return Outcome::GateNews;
  }
}

bool WindowHost::wait_for_event(SDL_Event& event, int timeout_ms, bool& gate_news) {
  keys::KeyGate* gate = run_.gate();
  if (gate == nullptr) return SDL_WaitEventTimeout(&event, timeout_ms) == 1;
  const int news_fd = gate->news_fd();
  if (news_fd >= 0 && (!gate_waker_ || gate_waker_->watched_fd() != news_fd)) {
    gate_waker_.reset();
    gate_waker_.emplace(news_fd);
  }
  // Without a news fd the gate is looked at every few milliseconds.
  const auto gate_ms = std::chrono::ceil<std::chrono::milliseconds>(gate->serve_within()).count();
  const int wait_ms = static_cast<int>(std::clamp<long long>(gate_ms, 0, timeout_ms));
  bool got = SDL_WaitEventTimeout(&event, wait_ms) == 1;
  if (got && gate_waker_ && gate_waker_->is_its(event)) got = false;
  if (gate_waker_) gate_waker_->taken();
  gate_news = gate->serve(std::chrono::nanoseconds(0));
  return got;
}

bool WindowHost::handle_pad(const PadInput::Result& result, keys::KeySink* typing_target) {
  if (!result.message.empty()) {
    message_ = result.message;
    message_until_ns_ = real_now_ns() + kMessageNs;
  }
  if (result.pressed) first_key_came();
  if (player_ != nullptr) return false;
  if (typing_target == nullptr) return result.pressed;
  for (const services::Keystroke& keystroke : result.keystrokes) typing_target->type(keystroke);
  return !result.keystrokes.empty();
}

bool WindowHost::handle(const SDL_Event& event, const services::Display& display,
                        keys::KeySink* typing_target) {
  if (pads_ != nullptr) {
    if (const std::optional<PadInput::Result> pad = pads_->handle(event)) {
      return handle_pad(*pad, typing_target);
    }
  }
  switch (event.type) {
    case SDL_QUIT:
      stop_asked_ = true;
      return false;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          stop_asked_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Whoever left the window is not watching the game: it waits.
          if (focus_pause_ && in_play_ && player_ == nullptr && run_.gate() == nullptr) {
            paused_ = true;
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // The lock keys may have changed while the keys went elsewhere.
          locks_known_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          redraw_asked_ = true;
          frame_interval_ns_ = window_.frame_interval_ns();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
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
    case SDL_KEYMAPCHANGED:
      locks_known_ = false;
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP: {
      if (index_ == nullptr || typing_target == nullptr) return false;
      if (event.type == SDL_MOUSEBUTTONUP) {
        dragging_ = false;
        return false;
      }
      if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button != SDL_BUTTON_LEFT) return false;
      if (event.type == SDL_MOUSEMOTION && (event.motion.state & SDL_BUTTON_LMASK) == 0) {
        dragging_ = false;
        return false;
      }
      const int x = event.type == SDL_MOUSEMOTION ? event.motion.x : event.button.x;
      const int y = event.type == SDL_MOUSEMOTION ? event.motion.y : event.button.y;
      const std::optional<double> along = window_.note_fraction_at(x, y);
      // A drag that began on the timeline follows the pointer anywhere.
      if (event.type == SDL_MOUSEBUTTONDOWN) dragging_ = along.has_value();
      if (!dragging_) return false;
      if (along) seek_to_fraction(*along);
      return false;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION: {
      if (index_ == nullptr || typing_target == nullptr) return false;
      int width = 0;
      int height = 0;
      window_.window_size(width, height);
      const std::optional<double> along =
          window_.note_fraction_at(static_cast<int>(event.tfinger.x * static_cast<float>(width)),
                                   static_cast<int>(event.tfinger.y * static_cast<float>(height)));
      if (along) seek_to_fraction(*along);
      return false;
    }
    case SDL_KEYDOWN: {
      const KeyDown key{event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod,
                        event.key.repeat != 0};
      const KeyResult result = translator_.key_down(key);
      swallow_next_text_ = false;
      // The online session cannot stop the peer's clock: no pause there.
      if (result.pause && run_.gate() == nullptr) paused_ = true;
      if (result.toggle_fullscreen) {
        window_.toggle_fullscreen();
        redraw_asked_ = true;
      }
      if (result.screenshot) save_screenshot(display);
      if (!key.repeat && !is_modifier_or_lock(key.scancode)) first_key_came();
      if (key.symbol == SDLK_ESCAPE && menu_ != nullptr && !lingering_) {
        // Esc is the menu's, in play, at a prompt, in a replay, in a
        // demonstration: it never reaches the game from the window. While
        // the peer has not begun, it gives the wait up first (the menu
        // opens over the run's end): the peer is not left waiting on a menu.
        if (!key.repeat) (begin_wait_.waiting() ? cancel_asked_ : menu_open_) = true;
        return false;
      }
      // Without a menu, Esc is the way out of a replay and of the attract mode.
      if (player_ != nullptr) {
        // A replay's keys are the script's; its own keys seek in it.
        if (key.symbol == SDLK_ESCAPE && !key.repeat) stop_asked_ = true;
        if (typing_target != nullptr && !result.pause) handle_replay_key(key.symbol);
        return false;
      }
      if (run_.attract_mode() && key.symbol == SDLK_ESCAPE && !key.repeat) {
        stop_asked_ = true;
        return false;
      }
      if (typing_target == nullptr) {
        // The last screen is up: any real key press ends it, but not a held
        // key's repeat, a modifier, or the window's own keys.
        return !key.repeat && !is_modifier_or_lock(key.scancode) && !result.toggle_fullscreen &&
               !result.screenshot;
      }
      if (result.break_key) typing_target->press_break();
      for (const services::Keystroke& keystroke : result.keystrokes) {
        typing_target->type(keystroke);
      }
      return result.break_key || !result.keystrokes.empty();
    }
    case SDL_TEXTINPUT: {
      const KeyResult result = translator_.text_input(event.text.text);
      if (swallow_next_text_) {
        swallow_next_text_ = false;
        return false;
      }
      if (typing_target == nullptr || player_ != nullptr) return false;
      for (const services::Keystroke& keystroke : result.keystrokes) {
        typing_target->type(keystroke);
      }
      return !result.keystrokes.empty();
    }
    default:
      return false;
  }
}

common::RealNs WindowHost::present_if_due(const services::Display& display, common::RealNs now_ns) {
  common::PicturePace::Asked asked;
  asked.frame_ns = frame_interval_ns_;
  asked.overlay = menu_open_ ? menu_revision_ : 0;
  asked.redraw = redraw_asked_ || (note_redraw_ns_ && now_ns >= *note_redraw_ns_);
  // Minimised or hidden: nothing to show; being shown again asks for a redraw.
  asked.can_show = window_.can_present();
  const common::PicturePace::Due due = picture_.due(display, now_ns, asked);
  if (due.show == common::PicturePace::Show::New) {
    const common::RenderOptions look{due.look.text_lit, due.look.cursor_lit};
    window_.show(common::frame_size(display), [&](const common::RgbPixels& pixels) {
      common::render_rgb(display, pixels, look);
      if (menu_open_) common::draw_menu(menu_->view(), pixels);
    });
  } else if (due.show == common::PicturePace::Show::Again) {
    window_.show_again();
  } else {
    // Awake for the note's own turn; once that has come, the picture's
    // pace says when a frame is free for it.
    const bool note_ahead = note_redraw_ns_ && *note_redraw_ns_ > now_ns && asked.can_show;
    return note_ahead ? std::min(due.wake_ns, *note_redraw_ns_) : due.wake_ns;
  }
  picture_.shown(due, now_ns);
  redraw_asked_ = false;
  note_redraw_ns_.reset();
  return due.wake_ns;
}

void WindowHost::save_screenshot(const services::Display& display) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  try {
    const std::string path =
        common::write_new_file(common::find_pictures_folder(), common::screenshot_stem(local),
                               ".png", common::displayed_screen_png(display));
    std::error_code ignored;
    const std::filesystem::path shown = std::filesystem::absolute(path, ignored).lexically_normal();
    std::cerr << app::kProgramName << ": screenshot saved as " << shown.string() << '\n';
    message_ = "screenshot saved as " + shown.string();
  } catch (const std::exception& error) {
    std::cerr << app::kProgramName << ": " << error.what() << '\n';
    message_ = std::string("no screenshot: ") + error.what();
  }
  message_until_ns_ = real_now_ns() + kMessageNs;
}

void WindowHost::watch_locks() {
  // A replay's keys do not depend on the lock keys. Without the focus the
  // state SDL holds may be stale (the keys are pressed elsewhere), and at
  // start-up it is not known at all: the last word stands until it comes.
  if (player_ != nullptr || !window_.has_input_focus()) return;
  const SDL_Keymod modifiers = SDL_GetModState();
  std::optional<common::LockNote> note =
      common::lock_note_for((modifiers & KMOD_CAPS) != 0, (modifiers & KMOD_NUM) != 0, lock_needs_);
  if (locks_known_ && note == lock_note_) return;
  locks_known_ = true;
  lock_note_ = std::move(note);
  show_note();
}

void WindowHost::first_key_came() {
  if (first_key_seen_) return;
  first_key_seen_ = true;
  show_note();
}

void WindowHost::show_note() {
  // One line in the window's strip: a replay's timeline (which the pointer
  // seeks on, so nothing takes its place), else why a session ended while
  // its last picture stays, else the pause's while it holds the game, else
  // the opening note until the first key, else the online link's state
  // while it is not simply connected, else the lock keys', else "ESC: MENU"
  // until the first key, else who is who
  // (the title still says each of these in full).
  std::vector<std::string> lines;
  const bool waiting_to_be_joined =
      run_.peer() != nullptr && run_.peer()->status().starts_with("waiting for PLAYER 2 to join");
  const std::size_t round_trip = link_note_.find("ROUND TRIP");
  const bool link_connected =
      link_note_.starts_with("CONNECTED") && round_trip != std::string::npos;
  if (index_ != nullptr) {
    if (timeline_.empty()) timeline_ = common::timeline_line(*index_, place_, kTimelineColumns);
    lines.push_back(timeline_);
  } else if (!end_reason_.empty() && lingering_) {
    lines.push_back(end_reason_);
  } else if (paused_) {
    lines.push_back(kPauseNote);
  } else if (!first_key_seen_ && !opening_note_.empty()) {
    lines.push_back(opening_note_);
  } else if (waiting_to_be_joined && !waiting_address_.empty()) {
    lines.push_back("WAITING: " + waiting_address_);
  } else if (!link_note_.empty() && !link_connected) {
    lines.push_back(link_note_);
  } else if (lock_note_) {
    lines.push_back(lock_note_->one_line);
  } else if (menu_hint_ && menu_ != nullptr && !first_key_seen_) {
    lines.push_back(kMenuHintNote);
  } else if (link_connected && !identity_.empty()) {
    // "YOU: LEFT, ROUND TRIP 23 MS": the side and the link in one line.
    lines.push_back(identity_.substr(0, identity_.find(',')) + ", " +
                    link_note_.substr(round_trip));
  } else if (!identity_.empty()) {
    lines.push_back(identity_);
  } else if (!link_note_.empty()) {
    lines.push_back(link_note_);
  }
  if (lines == note_lines_) return;
  note_lines_ = lines;
  window_.set_note(lines);
  if (!note_redraw_ns_) note_redraw_ns_ = real_now_ns() + frame_interval_ns_;
}

std::optional<common::RealNs> WindowHost::wait_out_pause(const services::Display& display) {
  const common::RealNs started_ns = real_now_ns();
  if (audio_ != nullptr) audio_->set_paused(true);
  show_note();
  for (;;) {
    if (loop_hook_) loop_hook_();
    if (stop_signals_.requested()) stop_asked_ = true;
    if (stop_asked_) break;
    const common::RealNs now_ns = real_now_ns();
    watch_locks();
    const common::RealNs wake_ns = std::min(refresh_title(now_ns), present_if_due(display, now_ns));
    const common::RealNs sleep_ns = std::max<common::RealNs>(0, wake_ns - now_ns);
    const int timeout_ms = static_cast<int>(
        std::clamp<common::RealNs>((sleep_ns + 999'999) / 1'000'000, 1, kLongestSleepMs));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms) != 1) continue;
    if (pads_ != nullptr) {
      if (const std::optional<PadInput::Result> pad = pads_->handle(event)) {
        // A pad's press ends the pause as a key's does, and reaches nothing.
        handle_pad({{}, false, pad->message}, nullptr);
        if (!pad->pressed) continue;
        paused_ = false;
        break;
      }
    }
    if (event.type == SDL_KEYDOWN) {
      const KeyDown key{event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod,
                        event.key.repeat != 0};
      const KeyResult result = translator_.key_down(key);
      // The window's own keys work as ever; any other press ends the pause
      // and reaches nothing, not even as the text that follows it.
      if (result.toggle_fullscreen) window_.toggle_fullscreen();
      if (result.screenshot) save_screenshot(display);
      if (key.repeat || is_modifier_or_lock(key.scancode) || result.toggle_fullscreen ||
          result.screenshot) {
        continue;
      }
      swallow_next_text_ = true;
      paused_ = false;
      break;
    }
    if (event.type == SDL_TEXTINPUT || event.type == SDL_KEYUP) continue;
    handle(event, display, nullptr);
  }
  const common::RealNs paused_ns = real_now_ns() - started_ns;
  if (audio_ != nullptr) audio_->set_paused(false);
  show_note();
  if (stop_asked_) return std::nullopt;
  return paused_ns;
}

std::optional<common::RealNs> WindowHost::wait_in_menu(const services::Display& display) {
  const common::RealNs started_ns = real_now_ns();
  if (audio_ != nullptr) audio_->set_paused(true);
  menu_->reopen();
  ++menu_revision_;
  for (;;) {
    if (loop_hook_) loop_hook_();
    if (stop_signals_.requested()) stop_asked_ = true;
    if (stop_asked_ || !menu_open_) break;
    const common::RealNs now_ns = real_now_ns();
    watch_locks();
    const common::RealNs wake_ns = std::min(refresh_title(now_ns), present_if_due(display, now_ns));
    const common::RealNs sleep_ns = std::max<common::RealNs>(0, wake_ns - now_ns);
    const int timeout_ms = static_cast<int>(
        std::clamp<common::RealNs>((sleep_ns + 999'999) / 1'000'000, 1, kLongestSleepMs));
    SDL_Event event;
    bool got = false;
    // Online the peer cannot be held, but it waits for this side's keys:
    // the link is served meanwhile, so it hears this side is there.
    bool gate_news = false;
    got = wait_for_event(event, timeout_ms, gate_news);
    if (!got) continue;
    if (pads_ != nullptr) {
      if (const std::optional<PadInput::Result> pad = pads_->handle(event)) {
        handle_pad({{}, pad->pressed, pad->message}, nullptr);
        for (const services::Keystroke& keystroke : pad->keystrokes) {
          const std::optional<common::MenuKey> menu_key = common::menu_key_for_pad(keystroke);
          if (menu_key && !act_on(menu_->press(*menu_key))) break;
        }
        continue;
      }
    }
    switch (event.type) {
      case SDL_KEYDOWN: {
        const KeyDown key{event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod,
                          event.key.repeat != 0};
        const KeyResult result = translator_.key_down(key);
        if (result.toggle_fullscreen) {
          window_.toggle_fullscreen();
          redraw_asked_ = true;
          break;
        }
        if (result.screenshot) {
          save_screenshot(display);
          break;
        }
        const std::optional<common::MenuKey> menu_key = menu_key_for(key.symbol);
        // A held Esc or Enter does not go on choosing.
        const bool moves = menu_key == common::MenuKey::Up || menu_key == common::MenuKey::Down ||
                           menu_key == common::MenuKey::Left ||
                           menu_key == common::MenuKey::Right ||
                           menu_key == common::MenuKey::Backspace;
        if (menu_key && (!key.repeat || moves)) act_on(menu_->press(*menu_key));
        break;
      }
      case SDL_TEXTINPUT:
        translator_.text_input(event.text.text);
        act_on(type_into_menu(*menu_, event.text.text));
        break;
      case SDL_MOUSEMOTION:
        if (const auto point = window_.screen_point(event.motion.x, event.motion.y)) {
          if (const auto line = common::menu_line_at(menu_->view(), point->first, point->second)) {
            menu_->point_at(*line);
            ++menu_revision_;
          }
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) break;
        if (const auto point = window_.screen_point(event.button.x, event.button.y)) {
          if (const auto line = common::menu_line_at(menu_->view(), point->first, point->second)) {
            act_on(menu_->pick(*line));
          }
        }
        break;
      case SDL_KEYUP:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
        break;
      default:
        handle(event, display, nullptr);
        break;
    }
  }
  menu_open_ = false;
  const common::RealNs held_ns = real_now_ns() - started_ns;
  if (audio_ != nullptr) audio_->set_paused(false);
  if (stop_asked_) return std::nullopt;
  return held_ns;
}

bool WindowHost::act_on(const common::MenuOutcome& outcome) {
  ++menu_revision_;
  using Kind = common::MenuOutcome::Kind;
  if (outcome.kind == Kind::Stay) return true;
  if (menu_told_) menu_told_(outcome);
  switch (outcome.kind) {
    case Kind::Resume:
      menu_open_ = false;
      return false;
    case Kind::Quit:
      stop_asked_ = true;
      return false;
    case Kind::Play:
      chosen_way_ = outcome.way;
      stop_asked_ = true;
      return false;
    default:
      return true;
  }
}

common::RealNs WindowHost::refresh_title(common::RealNs now_ns) {
  const bool message_up = !message_.empty() && now_ns < message_until_ns_;
  if (!message_up) message_.clear();
  // Who plays, then what went wrong with a source, then the run's status.
  std::string mode;
  // The timeline follows the replay.
  if (index_ != nullptr) {
    std::string timeline = common::timeline_line(*index_, place_, kTimelineColumns);
    if (timeline != timeline_) {
      timeline_ = std::move(timeline);
      show_note();
    }
  }
  std::string status = run_.peer() != nullptr ? run_.peer()->status() : std::string();
  // A round trip measured again (at every heartbeat, a few times a second)
  // is shown once a second at most: each showing costs a new title and a
  // new picture of the strip, which at rest is most of the window's work.
  if (common::only_round_trip_differs(shown_status_, status) &&
      now_ns < status_shown_ns_ + kRoundTripShownEveryNs) {
    status = shown_status_;
  } else if (status != shown_status_) {
    shown_status_ = status;
    status_shown_ns_ = now_ns;
  }
  if (std::string note = common::link_note_for(status); note != link_note_) {
    link_note_ = std::move(note);
    show_note();
  }
  // A session that ended early: its reason, not the link's last state
  // ("joining ... (Esc: menu)"), which no longer holds.
  const std::string& link_part = lingering_ && !end_title_.empty() ? end_title_ : status;
  for (const std::string& part :
       {run_.players_title(), run_.players_trouble(), link_part, replay_place_text(), mode_text_}) {
    if (part.empty()) continue;
    mode += (mode.empty() ? "" : " - ") + part;
  }
  // No "Esc: menu" where Esc no longer opens it (the last screen lingers),
  // nor twice where the link's wait says it already.
  const bool hint = message_.empty() && menu_hint_ && menu_ != nullptr && !first_key_seen_ &&
                    !lingering_ && link_part.find("(Esc: menu)") == std::string::npos;
  const std::string_view message = paused_ ? std::string_view("paused (a key goes on)")
                                   : hint  ? std::string_view(kMenuHint)
                                           : std::string_view(message_);
  const std::string title = common::window_title(
      {message, lock_note_ ? std::string_view(lock_note_->title_text) : std::string_view(), mode});
  if (title != shown_title_) {
    window_.set_title(title);
    shown_title_ = title;
  }
  return message_up ? message_until_ns_ : kNever;
}

}  // namespace hosts::sdl
