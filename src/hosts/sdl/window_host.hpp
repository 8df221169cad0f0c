// The window host: keeps the emulated PC in step with real time, shows its
// picture when it changed (at most once a display frame, and for the blink),
// types the window's keys into its keyboard, hands its speaker's tones to
// the sound, sleeps in the operating system while the game waits for a key,
// and ends the run when the window closes or a stop signal arrives.
//
// Live, it may also tell a recorder every call and key, so the match can be
// replayed exactly, and it warns while a lock key that the key map's keys
// need is off. The keyboard types through the key map, gamepads type their
// cycle's keys the same way. In a replay the keys come from a script player
// instead, at the same calls a headless run would type them, and the
// window's keys are ignored but for Esc, which ends the replay. Either way
// F11, F12 and Pause work: F12 saves the picture at its displayed shape in
// the pictures folder, and the title says where for a few seconds; Pause
// (or losing the focus in play) holds the host inside its call, so no
// emulated time passes, until the next key press, which reaches nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/begin_wait.hpp"
#include "hosts/common/frame_view.hpp"
#include "hosts/common/menu_model.hpp"
#include "hosts/common/picture_pace.hpp"
#include "hosts/common/real_time_pacer.hpp"
#include "hosts/common/replay_index.hpp"
#include "hosts/common/replay_seek.hpp"
#include "hosts/common/screen_render.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/common/take_over.hpp"
#include "hosts/common/window_notes.hpp"
#include "hosts/sdl/game_window.hpp"
#include "hosts/sdl/gate_waker.hpp"
#include "hosts/sdl/key_translation.hpp"
#include "hosts/sdl/pad_input.hpp"
#include "hosts/sdl/prompt_hold.hpp"
#include "hosts/sdl/speaker_audio.hpp"
#include "hosts/sdl/stop_signals.hpp"
#include "keys/key_gate.hpp"
#include "keys/key_source.hpp"
#include "run/run.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

union SDL_Event;

namespace hosts::sdl {

class WindowHost : public services::Host {
 public:
  // How long the last screen stays up after the game ends, unless a key or
  // a close ends it sooner.
  static constexpr common::RealNs kLingerNs = 2'000'000'000;
  // How long a passing message (where a screenshot went) stays in the title.
  static constexpr common::RealNs kMessageNs = 4'000'000'000;
  // In a replay, how long a prompt stays up before the script's answer: a
  // live player takes a moment to answer, and a viewer wants to see the
  // question. Emulated time, so --pace shortens it too.
  static constexpr services::EmulatedNs kPromptHoldNs = 1'000'000'000;
  // The note while the Pause key holds the game.
  static constexpr const char* kPauseNote = "PAUSED - PRESS A KEY TO GO ON";
  // What the title says at the start, until the first key.
  static constexpr const char* kMenuHint = "Esc: menu";
  // And the strip below the picture.
  static constexpr const char* kMenuHintNote = "ESC: MENU";

  // `audio` may be null (muted, or no device). The run gives the key
  // sources, the recorder, the gate and who plays; it must outlive the host.
  WindowHost(GameWindow& window, SpeakerAudio* audio, const StopSignals& stop_signals,
             int pace_percent, run::Run& run);

  // Opens the sound with `open` just after the first picture is shown rather
  // than before it: looking for a device can take a tenth of a second (and
  // fail), which the player should not wait through for the title. Only for a
  // host made without `audio`.
  void open_sound_after_first_picture(std::function<std::unique_ptr<SpeakerAudio>()> open) {
    open_sound_ = std::move(open);
  }

  // A live run that the run's recorder records to `file_name` (for the
  // title).
  void record_to(std::string_view file_name);
  // The recording could no longer be written (`why`): the title says so
  // from now on, while the match goes on.
  void recording_failed(std::string_view why);
  // A replay: keys from `player` (the run's first source), none from the
  // window. `file_name` is for the title. The player must outlive the host.
  void replay_from(common::ScriptPlayer& player, std::string_view file_name);
  // A replay that seeks by `index`: Left and Right step 5 s, PgUp and PgDn
  // go to the previous or next round's start prompt, Home to the start, End
  // to the final score, + and - change the speed, Space holds it, and the
  // timeline below the picture (the window grows a strip for it) can be
  // clicked or dragged. A seek back throws common::RunAgainTo out of the
  // game; the run starts again with a new player (replay_started_again).
  // The index must outlive the host.
  void seek_in(const common::ReplayIndex& index);
  // There, T takes the replay over (see take_over).
  void take_over_at_landing() { take_over_at_landing_ = true; }
  // The replay started again from the beginning, keys from `player`.
  void replay_started_again(common::ScriptPlayer& player);

  // The window's keys type through `map`; the lock-key note follows the
  // locks its keys still need.
  void set_key_map(const common::KeyMap& map) {
    translator_.set_key_map(map);
    lock_needs_ = map.lock_needs();
    locks_known_ = false;
  }

  // Gamepads: their presses type like the window's keys. `pads` must
  // outlive the host.
  void set_pads(PadInput& pads) { pads_ = &pads; }
  // Called each time round the window's event loop (the tests' virtual pad).
  void set_loop_hook(std::function<void()> hook) { loop_hook_ = std::move(hook); }

  // Whether losing the focus in play pauses the game (it does by default).
  void set_focus_pause(bool on) { focus_pause_ = on; }

  // The menu: Esc opens it at any time (Esc no longer reaches the game from
  // the window), over the held game, which stands still as under Pause
  // (online, the peer waits meanwhile). Each outcome but Stay is told to
  // `told` first; Resume goes back to the game, Quit ends the run, a way to
  // play ends it too and stays as `chosen_way()`. `menu` must outlive the
  // host. Esc while the run waits for its online peer to begin (to be
  // joined, to join, the match watched to start) gives the wait up instead:
  // the run ends with that reason, and program_ended opens the menu over
  // the end (its Resume leaves the last screen up with the reason).
  void set_menu(common::MenuModel& menu, std::function<void(const common::MenuOutcome&)> told) {
    menu_ = &menu;
    menu_told_ = std::move(told);
  }
  // Whether the title and the strip say "Esc: menu" until the first key.
  void show_menu_hint(bool on) { menu_hint_ = on; }
  // The way to play chosen in the menu, when that is what ended the run.
  const std::optional<common::WayToPlay>& chosen_way() const { return chosen_way_; }
  // Who is who, beside the picture for the whole run ("YOU: LEFT, W A Z D",
  // "DEMONSTRATION"); online, the link's state follows it.
  void show_identity(std::string line) { identity_ = std::move(line); }
  // Online, where the other player can find this side while it waits
  // ("GIVE 192.168.1.5:7531"), while it waits.
  void show_waiting_address(std::string line) { waiting_address_ = std::move(line); }
  // Why the run ended (a session that ended early, "cannot reach
  // 127.0.0.1:9"): the last picture stays, with the reason beside it in
  // capitals and in the title as said, until a key.
  void show_end_reason(const std::string& reason);
  // A line the note shows from the start until the first key (what became
  // of the way to play asked for, when it could not be had).
  void show_opening_note(std::string line) { opening_note_ = std::move(line); }

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  // Leaves the last screen up for a moment when it shows anything (the
  // farewell, an error, "*Break*"); after "B" (a cleared screen) or when the
  // host itself stopped the run, returns at once.
  void program_ended(const services::Machine& machine) override;

  // Whether the run was ended by the host (window closed, signal, Esc in a
  // replay, the script's `end`) rather than by the game.
  bool stopped_by_host() const { return stopped_by_host_; }

 private:
  enum class Outcome { DeadlineReached, KeyArrived, StopAsked, GateNews, SeekAsked };
  // Waits up to `timeout_ms` for a window event; online, the gate's news
  // and timers end the wait too (the gate is served then, and `gate_news`
  // says whether it brought news). True when `event` holds a window event.
  bool wait_for_event(SDL_Event& event, int timeout_ms, bool& gate_news);

  // Serves window events and the picture until real time `deadline_ns`, or
  // until a key arrives when `until_key`. Keys go to `typing_target` (none
  // while the last screen lingers, when a key only ends the linger).
  Outcome serve(const services::Display& display, keys::KeySink* typing_target,
                common::RealNs deadline_ns, bool until_key);
  // The Pause key's freeze: no emulated time passes, the sound holds, a note
  // says so, and the next key press ends it and reaches nothing. Returns
  // how long it lasted, or nullopt when the run was stopped meanwhile.
  std::optional<common::RealNs> wait_out_pause(const services::Display& display);
  // The menu over the held game, until it is left: no emulated time passes
  // and the sound holds. Returns how long it was open, or nullopt when the
  // run is to stop (Quit, a way to play chosen, the window closed).
  std::optional<common::RealNs> wait_in_menu(const services::Display& display);
  // What one of the menu's outcomes does; false when the menu closes.
  bool act_on(const common::MenuOutcome& outcome);
  // The first real key press (or button) has come: the hint goes.
  void first_key_came();
  // The note beside the picture: the pause's, then the lock keys'.
  void show_note();
  // A pad's event: its keys typed into `typing_target` (none in a replay or
  // while the last screen lingers); true when it was a key, or a press
  // that ends the linger.
  bool handle_pad(const PadInput::Result& result, keys::KeySink* typing_target);
  // Handles one event; true when it was a key (or the break key).
  bool handle(const SDL_Event& event, const services::Display& display,
              keys::KeySink* typing_target);
  // Presents the picture if it changed and a frame slot is free; returns
  // when the picture next needs the host awake (a pending frame, a blink).
  common::RealNs present_if_due(const services::Display& display, common::RealNs now_ns);
  void hand_over_sound(const services::Machine& machine);
  // A replay's rest: the script's answer, held for the viewer to see.
  void rest_in_replay(services::Machine& machine);
  // Shows a prompt a moment longer when a source has answered it already,
  // as a person would take a moment to; once a prompt (see PromptHold).
  void hold_answered_prompt(services::Machine& machine);
  // Serves the window until the run's gate opens at `now`; a wait there
  // moves the real-time schedule on rather than racing to catch up.
  void wait_at_gate(services::Machine& machine, const common::HostMoment& now,
                    keys::KeySink* keyboard);
  // Where the window's own keys go: the run's typist sink (the online
  // session, or the type-ahead).
  keys::KeySink* keyboard(services::Machine& machine) { return &run_.typist_sink(machine); }
  // Lets the replay's script and every other source type what is due now.
  void play_sources(services::Machine& machine, const common::HostMoment& now);
  // F12: the picture at its displayed shape, as a new PNG in the pictures
  // folder; the title says where.
  void save_screenshot(const services::Display& display);
  // The lock-key note follows the lock keys (live runs only).
  void watch_locks();
  // Puts the title right; returns when it next changes by itself.
  common::RealNs refresh_title(common::RealNs now_ns);
  [[noreturn]] void stop_run();
  // Ends the run that waits for its peer to begin, saying so.
  [[noreturn]] void cancel_wait();
  // Seeking: whether this call is passed silently (and the landing, when it
  // is the target); a seek asked for during the call; a replay's own keys
  // and a press or drag on the timeline.
  bool passing_silently(const services::Machine& machine);
  void land(const services::Machine& machine);
  void act_on_seek();
  // T: the replay stops typing and the keyboard plays on from here (with a
  // recording, from a new start of the run that lands here and records).
  void take_over();
  void hand_over_to_keyboard();
  bool handle_replay_key(SDL_Keycode symbol);
  void seek_to_fraction(double fraction);
  void ask_seek(std::optional<common::SeekTarget> target);
  // The replay's part of the title: "replay: round 5 of 17, 3 : 1".
  std::string replay_place_text() const;
  common::RealNs real_now_ns() const;

  GameWindow& window_;
  SpeakerAudio* audio_;
  std::function<std::unique_ptr<SpeakerAudio>()> open_sound_;
  std::unique_ptr<SpeakerAudio> opened_sound_;
  const StopSignals& stop_signals_;
  common::RealTimePacer pacer_;
  KeyTranslator translator_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  bool stop_asked_ = false;
  bool stopped_by_host_ = false;
  // The picture (drawn straight into the window's texture).
  common::PicturePace picture_;
  bool redraw_asked_ = false;
  // The note strip changed: shown with the next picture, or by itself a
  // frame after it changed. A key that clears a note mostly makes the game
  // draw at once, and the two then come in one picture rather than the
  // game's a frame after the note's.
  std::optional<common::RealNs> note_redraw_ns_;
  common::RealNs frame_interval_ns_;
  run::Run& run_;
  // A replay's script (also the run's first source).
  const common::ScriptPlayer* player_ = nullptr;
  PromptHold prompt_hold_;
  // Seeking in a replay, and taking it over.
  common::UntilTakenOver replay_keys_;
  std::string replay_name_;
  std::string recording_name_;
  const common::ReplayIndex* index_ = nullptr;
  common::ReplayPlace place_;  // where the replay stands: the last call's counts
  std::optional<common::SeekTarget> seek_asked_;
  std::string timeline_;  // the timeline as the note shows it
  int base_pace_percent_ = 100;
  int speed_percent_ = 100;  // of the base pace
  bool sound_afresh_ = false;
  bool dragging_ = false;
  bool take_over_at_landing_ = false;
  bool take_over_asked_ = false;
  // While waiting at the gate, news from it ends a serve().
  bool gate_news_ends_serve_ = false;
  // Held at the gate before it ever opened: the peer has not begun.
  common::BeginWait begin_wait_;
  bool cancel_asked_ = false;  // Esc there, with a menu
  bool menu_at_end_ = false;   // the wait given up: the menu opens at the end
  // The title and the note.
  std::string mode_text_;
  std::string message_;
  common::RealNs message_until_ns_ = 0;
  std::optional<common::LockNote> lock_note_;
  // The Pause key.
  bool paused_ = false;
  PadInput* pads_ = nullptr;
  std::function<void()> loop_hook_;
  bool focus_pause_ = true;
  bool in_play_ = false;            // inside a pace point's sleep, not at a rest
  bool swallow_next_text_ = false;  // the text of the key press that ended a pause
  // Online: wakes the event wait when the link has news.
  std::optional<GateWaker> gate_waker_;
  common::LockNeeds lock_needs_ = common::KeyMap::preset("classic")->lock_needs();
  bool locks_known_ = false;
  std::string shown_title_;
  // The menu.
  common::MenuModel* menu_ = nullptr;
  std::function<void(const common::MenuOutcome&)> menu_told_;
  bool menu_open_ = false;
  std::uint64_t menu_revision_ = 1;  // counts the menu's changes while open
  std::optional<common::WayToPlay> chosen_way_;
  bool menu_hint_ = false;
  bool first_key_seen_ = false;
  bool note_started_ = false;
  std::string opening_note_;
  std::string identity_;
  std::string waiting_address_;
  std::string link_note_;  // the peer's status, as the note says it
  // The peer's status as the title last showed it, and when (see
  // refresh_title).
  std::string shown_status_;
  common::RealNs status_shown_ns_ = 0;
  static constexpr common::RealNs kRoundTripShownEveryNs = 1'000'000'000;
  // The note's lines as this host gave them to the window (none yet: the
  // window may still show the run before's).
  std::optional<std::vector<std::string>> note_lines_;
  std::string end_reason_;  // as the note shows it, in capitals
  std::string end_title_;   // as the title says it
  bool lingering_ = false;  // the last screen is up: a key ends it
};

}  // namespace hosts::sdl
