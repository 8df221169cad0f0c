// The web host: keeps the emulated PC in step with the page's clock, shows
// its picture when it changed (at most once a display frame, and for the
// blink), types the page's keys into its keyboard, hands its speaker's
// tones to the page's sound, and gives the browser its turn in every wait,
// sleeping (not spinning) while the game waits for a key.
//
// It behaves as the window does: the same pace (RealTimePacer), the same
// lock-key note, the same tone placement (ToneHandover). The page's keys go
// into the type-ahead through keys::TypeAhead, where a live run's recorder
// listens, so a match played in the page replays exactly anywhere; other
// key sources are called at every pace point and rest, as in the window. In
// a replay the keys come from a script player and the page's keys are
// ignored but for Esc, which opens the menu (or, without one, ends the
// replay). Online, every call waits at the session's gate as in the window
// (common::hold_at_gate), the page and the relay served meanwhile, and the
// session's status is the page's status line; Esc before the match has
// begun gives the wait up.
//
// The page's requests arrive at any host call: saving the recording offers
// it as it would stand if the run stopped there; a recording dropped on the
// page ends the run so that the session can replay it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/begin_wait.hpp"
#include "hosts/common/key_map.hpp"
#include "hosts/common/menu_model.hpp"
#include "hosts/common/picture_pace.hpp"
#include "hosts/common/real_time_pacer.hpp"
#include "hosts/common/replay_index.hpp"
#include "hosts/common/replay_seek.hpp"
#include "hosts/common/screen_render.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/common/take_over.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/common/tone_handover.hpp"
#include "hosts/common/window_notes.hpp"
#include "hosts/web/page_menu.hpp"
#include "hosts/web/web_page.hpp"
#include "keys/key_source.hpp"
#include "run/run.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace hosts::web {

// The recording in a Replay request, read as the desktop's --replay reads a
// file: at most common::kMostScriptBytes, every byte as it stands (a NUL
// is a bad line, as it is there). Nothing, with `refusal` set to the line
// for the page's status, when it is refused.
std::optional<common::Script> page_replay_script(const PageRequest& request, std::string& refusal);

using RealNs = common::RealNs;

// A live run's recording: the text the run's recorder writes, and its name.
class LiveRecording {
 public:
  explicit LiveRecording(std::string file_name) : file_name_(std::move(file_name)) {}
  // Where the run's recorder writes.
  common::StringTextOut& out() { return out_; }
  const std::string& file_name() const { return file_name_; }
  // The text so far.
  const std::string& text() const { return out_.text(); }
  // The text as `recorder` (writing here) would leave it if the host
  // stopped the run at the last call: what a save in the middle of a match
  // offers. The recording itself goes on unchanged.
  std::string text_if_stopped_now(const common::ScriptRecorder& recorder);

 private:
  std::string file_name_;
  common::StringTextOut out_;
};

class WebHost : public services::Host {
 public:
  // One display frame: the picture is shown at most this often.
  static constexpr common::RealNs kFrameNs = 16'666'667;
  // Even with nothing to wake for, look round this often.
  static constexpr common::RealNs kLongestSleepNs = 500'000'000;
  // The browser gets its turn at least this often while the game computes
  // without waiting (a pace debt being paid off).
  static constexpr common::RealNs kLongestBusyNs = 100'000'000;
  // In a replay, how long a prompt stays up before the script's answer
  // (emulated, so the pace scales it), as in the window.
  static constexpr services::EmulatedNs kPromptHoldNs = 1'000'000'000;
  // How far ahead of the sound's clock a tone is placed: time for the page
  // to pass it to the browser's audio thread.
  static constexpr double kSoundLeadS = 0.03;

  // The run gives the key sources and the recorder; it must outlive the
  // host.
  WebHost(Page& page, int pace_percent, run::Run& run);

  // Live: the run's recorder writes into `recording`, which a save offers.
  // It must outlive the host.
  void record_to(LiveRecording& recording);
  // A replay: keys from `player` (the run's first source), none from the
  // page. `name` is for the status line. The player must outlive the host.
  void replay_from(common::ScriptPlayer& player, std::string_view name);
  // A replay that seeks by `index`, as the window's does: ArrowLeft and
  // ArrowRight 5 s, PageUp and PageDown a round, Home the start, End the
  // final score, + and - the speed, Space holds it, and the timeline below
  // the picture. A seek back throws common::RunAgainTo out of the game; the
  // run starts again with a new player (replay_started_again). The index
  // must outlive the host.
  void seek_in(const common::ReplayIndex& index);
  // The replay started again from its beginning, keys from `player`.
  void replay_started_again(const common::ScriptPlayer& player);
  // T takes a replay over where it stands: the run starts again, records
  // into `recording` from its first call (see run::Run::hold_recording),
  // and at that place the page's keys play on. It must outlive the host.
  void record_once_taken_over(LiveRecording& recording) { pending_recording_ = &recording; }
  void take_over_at_landing() { take_over_at_landing_ = true; }
  bool taken_over() const { return replay_keys_.taken_over(); }
  // What the share button shares in a replay: the recording's own text.
  void share_replay_as(std::string name, std::string text) {
    shared_name_ = std::move(name);
    shared_text_ = std::move(text);
  }

  // The menu: Esc (or the page's menu button) opens it over the held game,
  // whose clock stands still meanwhile; a way chosen there ends the run
  // (chosen_way() says which). Without one, Esc ends a replay or a
  // demonstration. Set before replay_from. The menu must outlive the host.
  void set_menu(PageMenu& menu) { menu_ = &menu; }
  const std::optional<common::WayToPlay>& chosen_way() const { return chosen_way_; }
  // Esc (or the menu button) while the run waits for its online peer to
  // begin (to be joined, to join, the match to start) cancels the wait:
  // the run ends with that reason, and the menu is to open at the end
  // (menu_at_end()), where its choices work as ever.
  bool menu_at_end() const { return menu_at_end_; }
  // How the menu opens ("ESC: MENU") below the picture until the first key.
  void show_menu_hint(const char* line);
  // Who is who below the picture for the whole run ("YOU: LEFT, W A Z D",
  // "DEMONSTRATION"), where neither the lock keys' warning nor the menu's
  // hint stands.
  void show_identity(const char* line) {
    identity_ = line;
    show_note();
  }
  // Which keys type what (the settings' `classic` or `arrows`).
  void set_key_map(const common::KeyMap& key_map) { key_map_ = key_map; }
  // The gamepads, when the computer steers `computer_cycle` (0 none, 1 or
  // 2, 3 both). They must outlive the host.
  void set_pads(PagePads& pads, int computer_cycle) {
    pads_ = &pads;
    computer_cycle_ = computer_cycle;
  }
  // Told, with the recording as it would stand if the run stopped there,
  // whenever a live match reaches its final score (the question whether to
  // play again): a page closed there has kept its match all the same.
  void on_match_over(std::function<void(const std::string& recording)> told) {
    match_over_ = std::move(told);
  }
  // The picture last shown, for what stands under the menu after the run.
  const common::RgbFrame& last_picture() const { return frame_; }

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  void program_ended(const services::Machine& machine) override;

  // Whether the host ended the run (Esc in a replay, a recording dropped on
  // the page, the script's `end`) rather than the game.
  bool stopped_by_host() const { return stopped_by_host_; }
  // A recording dropped on the page during the run, for the session to play.
  std::optional<common::Script> take_replay() { return std::exchange(replay_, std::nullopt); }
  // That recording's text, for the share button.
  std::string take_replay_text() { return std::exchange(replay_text_, std::string()); }

 private:
  enum class Outcome { DeadlineReached, KeyArrived, SeekAsked, GateNews };
  // How often the online session's status is looked at for the page.
  static constexpr common::RealNs kStatusEveryNs = 250'000'000;

  // Takes in the page's keys and requests and shows the picture until
  // `deadline_ns`, or until a key arrives when `until_key`.
  Outcome serve(services::Machine& machine, common::RealNs deadline_ns, bool until_key);
  // One key press; true when it typed something (or pressed break).
  bool handle_key(const PageKey& key, services::Machine& machine);
  void handle_request(PageRequest request);
  // Shows the picture if it changed and a frame has passed; returns when
  // the picture next needs the host awake (a pending frame, a blink).
  common::RealNs present_if_due(const services::Display& display, common::RealNs now_ns);
  void watch_locks(const PageKey& key);
  void show_note();
  // Tells match_over_ once as the game comes to its question after a match.
  void look_for_match_over();
  // Holds the game while the menu is open; how long it was held.
  common::RealNs hold_in_menu();
  std::string escape_text() const { return menu_ != nullptr ? "(Esc: menu)" : "(Esc ends it)"; }
  void hand_over_sound(const services::Machine& machine);
  void rest_in_replay(services::Machine& machine);
  void play_sources(services::Machine& machine, const common::HostMoment& now);
  // Online: holds the call until the gate opens, serving the page and the
  // session meanwhile.
  void wait_at_gate(services::Machine& machine, const common::HostMoment& now);
  // Gives the browser its turn for about `ns` in the page's sleep, which a
  // key ends early; online the relay's news ends it too, and the session's
  // next due moment, then the session takes what came. True when the
  // session had news.
  bool rest(common::RealNs ns);
  // The session's status on the page's status line (the match code, whom
  // it waits for, the round trip).
  void show_peer_status(common::RealNs now_ns);
  [[noreturn]] void stop_run();
  // Ends the run that waits for its peer to begin, saying so.
  [[noreturn]] void cancel_wait();
  common::RealNs real_now_ns() { return page_.now_ns(); }
  // Seeking: whether this call passes silently (landing when it is the
  // target), a seek asked for meanwhile, the replay's keys, the timeline.
  bool passing_silently(const services::Machine& machine);
  void act_on_seek();
  bool handle_replay_key(const services::Keystroke& keystroke);
  void hand_over_to_keyboard();
  void show_place();

  Page& page_;
  run::Run& run_;
  common::RealTimePacer pacer_;
  common::ToneHandover tones_;
  bool stopped_by_host_ = false;
  bool stop_asked_ = false;
  common::RealNs last_turn_ns_ = 0;
  // The picture.
  common::RgbFrame frame_;
  common::PicturePace picture_;
  // The lock keys as the last key event told them.
  std::optional<bool> caps_lock_;
  std::optional<bool> num_lock_;
  std::string note_text_;
  std::string lock_line_;
  bool menu_hint_ = false;
  const char* menu_hint_line_ = "";
  const char* identity_ = "";
  // The menu, and the way to play chosen there.
  PageMenu* menu_ = nullptr;
  bool menu_asked_ = false;
  std::optional<common::WayToPlay> chosen_way_;
  common::KeyMap key_map_ = *common::KeyMap::preset("classic");
  PagePads* pads_ = nullptr;
  int computer_cycle_ = 0;
  std::function<void(const std::string&)> match_over_;
  bool at_question_ = false;
  // Live recording or replay.
  LiveRecording* recording_ = nullptr;
  const common::ScriptPlayer* player_ = nullptr;
  std::optional<common::Script> replay_;
  std::string replay_text_;
  std::string shared_name_;
  std::string shared_text_;
  // Seeking in a replay, and taking it over.
  common::UntilTakenOver replay_keys_;
  LiveRecording* pending_recording_ = nullptr;
  bool take_over_asked_ = false;
  bool take_over_at_landing_ = false;
  const common::ReplayIndex* index_ = nullptr;
  std::vector<double> round_starts_;  // as fractions of the replay's length
  common::ReplayPlace place_;
  std::optional<common::SeekTarget> seek_asked_;
  std::string replay_name_;
  std::string shown_place_;
  double shown_fraction_ = -1.0;
  int base_pace_percent_ = 100;
  int speed_percent_ = 100;
  bool held_ = false;  // Space: the replay waits for the next key
  bool speed_changed_ = false;
  // Online.
  bool gate_news_ends_serve_ = false;
  // Held at the gate before it ever opened: the peer has not begun.
  common::BeginWait begin_wait_;
  bool cancel_asked_ = false;  // Esc without a menu, while waiting to begin
  bool menu_at_end_ = false;
  std::string peer_status_;
  common::RealNs next_status_ns_ = 0;
};

}  // namespace hosts::web
