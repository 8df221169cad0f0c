// The web host's pace, keys, picture, sound and requests. Everything runs
// inside a call from the machine; the page gets its turn in Page::sleep.
#include "hosts/web/web_host.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "hosts/common/frame_view.hpp"
#include "hosts/common/gate_hold.hpp"
#include "hosts/common/key_map.hpp"
#include "hosts/common/message_text.hpp"
#include "hosts/common/pc_key_codes.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/web/dom_keys.hpp"
#include "hosts/web/page_numbers.hpp"
#include "program_identity.hpp"
#include "services/exit_status.hpp"

namespace hosts::web {

std::optional<common::Script> page_replay_script(const PageRequest& request, std::string& refusal) {
  if (request.text.size() > common::kMostScriptBytes) {
    // The desktop's own words for a file that large.
    refusal = std::string(app::kProgramName) + ": " +
              common::too_large_script("replay " + common::shown_text(request.name));
    return std::nullopt;
  }
  try {
    return common::parse_script(request.text, request.name);
  } catch (const common::ScriptError& error) {
    refusal = std::string(app::kProgramName) + ": cannot replay " + error.what();
    return std::nullopt;
  }
}

namespace {

constexpr common::RealNs kNever = std::numeric_limits<common::RealNs>::max();
// A deadline this close counts as reached.
constexpr common::RealNs kCloseEnoughNs = 500'000;
// The sound's clock counted in samples of this rate, the unit ToneHandover
// places tones in.
constexpr int kSoundRateHz = 48'000;

}  // namespace

std::string LiveRecording::text_if_stopped_now(const common::ScriptRecorder& recorder) {
  const std::size_t so_far = out_.text().size();
  // A copy of the recorder in its present state writes the ending onto the
  // same text, which then goes back to what it held.
  common::ScriptRecorder ending = recorder;
  ending.run_stopped_by_host();
  std::string text = out_.text();
  out_.truncate(so_far);
  return text;
}

WebHost::WebHost(Page& page, int pace_percent, run::Run& run)
    : page_(page),
      run_(run),
      pacer_(pace_percent),
      tones_(kSoundRateHz, pace_percent),
      base_pace_percent_(pace_percent) {
  last_turn_ns_ = real_now_ns();
}

void WebHost::seek_in(const common::ReplayIndex& index) {
  index_ = &index;
  run_.resume_seeks_from(index);
  round_starts_.clear();
  const double total_ns =
      static_cast<double>(std::max<services::EmulatedNs>(1, index.end.emulated_ns));
  for (const common::IndexedRound& round : index.rounds) {
    round_starts_.push_back(static_cast<double>(round.start.emulated_ns) / total_ns);
  }
  show_place();
}

void WebHost::replay_started_again(const common::ScriptPlayer& player) {
  player_ = &player;
  // A new machine counts its display's revisions afresh.
  picture_.forget();
}

bool WebHost::passing_silently(const services::Machine& machine) {
  bool landed = false;
  if (run_.passes_silently(machine, landed)) return true;
  if (!landed) return false;
  // Real time and the sound start afresh here: what the silent run passed
  // is not owed.
  pacer_.anchor(machine.now_ns(), real_now_ns());
  tones_ = common::ToneHandover(kSoundRateHz, pacer_.pace_percent());
  tones_.skip_to(machine.speaker());
  if (take_over_at_landing_) {
    take_over_at_landing_ = false;
    hand_over_to_keyboard();
  }
  return false;
}

void WebHost::hand_over_to_keyboard() {
  replay_keys_.take_over();
  run_.players_join();
  player_ = nullptr;
  index_ = nullptr;
  run_.stop_running_silently();
  seek_asked_.reset();
  held_ = false;
  recording_ = pending_recording_;
  page_.set_timeline({}, -1.0, {});
  page_.set_status("taken over from " + replay_name_ +
                   ": recording this match, Save recording keeps it");
}

void WebHost::act_on_seek() {
  run_.act_on_seek(place_, seek_asked_, take_over_asked_);
}

bool WebHost::handle_replay_key(const services::Keystroke& keystroke) {
  if (index_ == nullptr) return false;
  using common::ReplayControl;
  if (held_) {
    // Any key goes on; Space only that.
    held_ = false;
    if (keystroke == services::Keystroke::character(' ')) return true;
  }
  std::optional<ReplayControl> control;
  if (keystroke == services::Keystroke::extended(common::pc_keys::kScanLeft)) {
    control = ReplayControl::BackFiveSeconds;
  } else if (keystroke == services::Keystroke::extended(common::pc_keys::kScanRight)) {
    control = ReplayControl::OnFiveSeconds;
  } else if (keystroke == services::Keystroke::extended(common::pc_keys::kScanPageUp)) {
    control = ReplayControl::PreviousRound;
  } else if (keystroke == services::Keystroke::extended(common::pc_keys::kScanPageDown)) {
    control = ReplayControl::NextRound;
  } else if (keystroke == services::Keystroke::extended(common::pc_keys::kScanHome)) {
    control = ReplayControl::Start;
  } else if (keystroke == services::Keystroke::extended(common::pc_keys::kScanEnd)) {
    control = ReplayControl::FinalScore;
  } else if (keystroke == services::Keystroke::character(' ')) {
    held_ = true;
    return true;
  } else if (keystroke == services::Keystroke::character('T') ||
             keystroke == services::Keystroke::character('t')) {
    if (run_.traced_further()) {
      page_.set_status("T takes over only as far as the trace reached: go on there first (End)");
    } else {
      take_over_asked_ = true;
    }
    return true;
  } else if (keystroke == services::Keystroke::character('+') ||
             keystroke == services::Keystroke::character('=') ||
             keystroke == services::Keystroke::character('-')) {
    speed_percent_ = keystroke == services::Keystroke::character('-')
                         ? common::slower_speed(speed_percent_)
                         : common::faster_speed(speed_percent_);
    const RealNs now_ns = real_now_ns();
    pacer_.change_pace(base_pace_percent_ * speed_percent_ / 100, pacer_.emulated_at(now_ns),
                       now_ns);
    // Tones are placed at the new pace from the next one on.
    speed_changed_ = true;
    show_place();
    return true;
  } else {
    return false;
  }
  if (std::optional<common::SeekTarget> target = common::target_for(*control, *index_, place_)) {
    seek_asked_ = target;
  }
  return true;
}

void WebHost::show_place() {
  if (index_ == nullptr) return;
  std::string place = common::describe_place(*index_, place_.moment);
  if (speed_percent_ != 100) place += " at " + common::speed_text(speed_percent_);
  const double total_ns =
      static_cast<double>(std::max<services::EmulatedNs>(1, index_->end.emulated_ns));
  const double fraction = std::clamp(static_cast<double>(place_.emulated_ns) / total_ns, 0.0, 1.0);
  // The strip is a few hundred pixels wide: a thousandth is as fine as it shows.
  if (place == shown_place_ && std::abs(fraction - shown_fraction_) < 0.001) return;
  if (place != shown_place_) {
    page_.set_status("replay of " + replay_name_ + ": " + place + " " + escape_text());
  }
  shown_place_ = place;
  shown_fraction_ = fraction;
  page_.set_timeline(round_starts_, fraction, place);
}

void WebHost::record_to(LiveRecording& recording) {
  recording_ = &recording;
  page_.set_status("recording this match: Save recording keeps it");
}

void WebHost::replay_from(common::ScriptPlayer& player, std::string_view name) {
  player_ = &player;
  replay_name_ = name;
  replay_keys_.follow(player);
  run_.add_host_source(replay_keys_);
  page_.set_status("replay of " + std::string(name) + " " + escape_text());
  page_.set_note({}, {});
}

void WebHost::keep_pace(services::Machine& machine, services::PacePoint point) {
  const common::HostMoment now = common::HostMoment::at_pace(machine, point);
  run_.call_began(now);
  look_for_match_over();
  place_ = {machine.moments(), machine.polls(), machine.now_ns()};
  if (passing_silently(machine)) {
    play_sources(machine, now);
    return;
  }
  const common::RealNs due_ns = pacer_.due_real_ns(machine.now_ns(), real_now_ns());
  hand_over_sound(machine);
  serve(machine, due_ns, false);
  act_on_seek();
  if (run_.gate() != nullptr) wait_at_gate(machine, now);
  // The other sources' keys come when a player's would: after the sleep.
  play_sources(machine, now);
  hand_over_sound(machine);
}

void WebHost::wait_for_input(services::Machine& machine) {
  if (player_ != nullptr) {
    rest_in_replay(machine);
    return;
  }
  const common::HostMoment now = common::HostMoment::at_rest(machine);
  run_.call_began(now);
  look_for_match_over();
  if (run_.gate() != nullptr) {
    // The gate decides where the rest ends: the page's keys go to it, and
    // the poll after the rest runs once both sides agree on it.
    wait_at_gate(machine, now);
    play_sources(machine, now);
    pacer_.anchor(machine.now_ns(), real_now_ns());
    hand_over_sound(machine);
    return;
  }
  play_sources(machine, now);
  if (machine.keys_waiting() == 0 && !machine.break_note()) serve(machine, kNever, true);
  // Emulated time stood still while the game waited: no debt has built up.
  pacer_.anchor(machine.now_ns(), real_now_ns());
  hand_over_sound(machine);
}

void WebHost::look_for_match_over() {
  const bool at_question = run_.state().flow == game::FlowState::ReplayQuestion;
  if (at_question && !at_question_ && match_over_ && recording_ != nullptr &&
      run_.recorder() != nullptr && !run_.silent()) {
    match_over_(recording_->text_if_stopped_now(*run_.recorder()));
  }
  at_question_ = at_question;
}

void WebHost::program_ended(const services::Machine& machine) {
  hand_over_sound(machine);
  present_if_due(machine.display(), kNever);
}

void WebHost::rest_in_replay(services::Machine& machine) {
  // The script has nothing more to type: the run ends as a headless one would.
  if (player_->finished()) stop_run();
  const common::HostMoment now = common::HostMoment::at_rest(machine);
  // The recorder (of a replay to be taken over) hears every call.
  run_.call_began(now);
  play_sources(machine, now);
  // A rest belongs to its poll's moment: passed silently like it.
  if (run_.silent()) return;
  // The poll before this rest found nothing, so whatever waits now is the
  // script's answer: the prompt stays up a moment for the viewer.
  if (machine.keys_waiting() > 0 || machine.break_note()) {
    serve(machine, real_now_ns() + pacer_.real_length_ns(kPromptHoldNs), false);
  } else {
    serve(machine, real_now_ns(), false);
  }
  act_on_seek();
  pacer_.anchor(machine.now_ns(), real_now_ns());
  hand_over_sound(machine);
}

void WebHost::play_sources(services::Machine& machine, const common::HostMoment& now) {
  try {
    run_.sources_type(now, machine);
  } catch (const services::ProgramEnd&) {
    // `end`: stopped where it stands.
    stopped_by_host_ = true;
    throw;
  }
}

void WebHost::wait_at_gate(services::Machine& machine, const common::HostMoment& now) {
  begin_wait_.hold([&] {
    common::hold_at_gate(
        *run_.gate(), now, machine, pacer_, stopped_by_host_,
        [&] {
          // The page's keys and requests, and the session's news, end the wait.
          gate_news_ends_serve_ = true;
          serve(machine, kNever, true);
          gate_news_ends_serve_ = false;
        },
        [this] { return real_now_ns(); });
  });
}

bool WebHost::rest(common::RealNs ns) {
  keys::KeyGate* gate = run_.gate();
  if (gate == nullptr) {
    page_.sleep(ns);
    return false;
  }
  // The page's sleep ends at a key and at the relay's news alike (the
  // socket wakes it); it lasts at most until the session's timers want it.
  return common::rest_at_gate(*gate, ns,
                              [this](common::RealNs sleep_ns) { page_.sleep(sleep_ns); });
}

void WebHost::show_peer_status(common::RealNs now_ns) {
  const run::Peer* peer = run_.peer();
  if (peer == nullptr || now_ns < next_status_ns_) return;
  next_status_ns_ = now_ns + kStatusEveryNs;
  std::string text = peer->status();
  if (text == peer_status_) return;
  peer_status_ = std::move(text);
  page_.set_status(peer_status_);
}

void WebHost::stop_run() {
  stopped_by_host_ = true;
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, services::kExitSuccess, {}};
}

void WebHost::cancel_wait() {
  menu_asked_ = false;
  cancel_asked_ = false;
  menu_at_end_ = menu_ != nullptr;
  stopped_by_host_ = true;
  page_.set_status(common::BeginWait::note());
  throw common::BeginWait::given_up();
}

WebHost::Outcome WebHost::serve(services::Machine& machine, common::RealNs deadline_ns,
                                bool until_key) {
  for (;;) {
    bool key_arrived = false;
    // A seek is acted on before the next key is looked at: each key of a
    // quick series goes from where the one before it landed.
    while (!seek_asked_ && !take_over_asked_) {
      std::optional<PageKey> key = page_.next_key();
      if (!key) break;
      key_arrived = handle_key(*key, machine) || key_arrived;
    }
    while (!seek_asked_ && !take_over_asked_) {
      std::optional<PageRequest> request = page_.next_request();
      if (!request) break;
      if (request->kind == PageRequest::Kind::PadButton) {
        // A pad types its cycle's keys as the keyboard does; in a replay
        // the keys are the script's.
        const std::optional<services::Keystroke> keystroke =
            pads_ != nullptr && player_ == nullptr ? pads_->keystroke(*request, computer_cycle_)
                                                   : std::nullopt;
        if (keystroke) {
          run_.typist_sink(machine).type(*keystroke);
          key_arrived = true;
        }
        continue;
      }
      handle_request(std::move(*request));
    }
    // Waiting for the peer to begin, the menu's Esc gives the wait up
    // first: the peer is not left waiting on a menu, and the menu opens at
    // the run's end, over the reason.
    if (begin_wait_.waiting() && (menu_asked_ || cancel_asked_) && !stop_asked_) cancel_wait();
    if (menu_asked_ && menu_ != nullptr && !stop_asked_) {
      // The game's clock stands still while the menu is open.
      const common::RealNs held_ns = hold_in_menu();
      pacer_.skip(held_ns);
      deadline_ns = deadline_ns == kNever ? kNever : deadline_ns + held_ns;
      last_turn_ns_ = real_now_ns();
      continue;
    }
    if (stop_asked_) stop_run();
    if (seek_asked_ || take_over_asked_) return Outcome::SeekAsked;
    common::RealNs now_ns = real_now_ns();
    const common::RealNs picture_wake_ns = present_if_due(machine.display(), now_ns);
    show_place();
    show_peer_status(now_ns);
    if (held_) {
      // Held by Space: no emulated time passes until a key goes on; the
      // picture still comes when its frame is due (the place just landed on).
      page_.sleep(std::clamp<common::RealNs>(picture_wake_ns - now_ns, 0, kLongestSleepNs));
      const common::RealNs held_ns = real_now_ns() - now_ns;
      pacer_.skip(held_ns);
      deadline_ns = deadline_ns == kNever ? kNever : deadline_ns + held_ns;
      last_turn_ns_ = real_now_ns();
      continue;
    }
    if (key_arrived && until_key) return Outcome::KeyArrived;
    if (deadline_ns - now_ns <= kCloseEnoughNs) {
      // Due already: go on at once, unless the browser has waited too long
      // for its turn.
      if (now_ns - last_turn_ns_ < kLongestBusyNs) return Outcome::DeadlineReached;
      page_.sleep(0);
      last_turn_ns_ = real_now_ns();
      continue;
    }
    const common::RealNs wake_ns = std::min(deadline_ns, picture_wake_ns);
    const bool gate_news = rest(std::clamp<common::RealNs>(wake_ns - now_ns, 0, kLongestSleepNs));
    last_turn_ns_ = real_now_ns();
    if (gate_news && gate_news_ends_serve_) return Outcome::GateNews;
  }
}

common::RealNs WebHost::hold_in_menu() {
  menu_asked_ = false;
  const common::RealNs started_ns = real_now_ns();
  const common::MenuOutcome outcome = menu_->hold(
      frame_,
      [this](PageRequest request) {
        handle_request(std::move(request));
        return stop_asked_;
      },
      run_.gate());
  if (outcome.kind == common::MenuOutcome::Kind::Play) {
    chosen_way_ = outcome.way;
    stop_asked_ = true;
  }
  // The picture as the game has it goes up again.
  picture_.forget();
  return real_now_ns() - started_ns;
}

void WebHost::show_menu_hint(const char* line) {
  menu_hint_ = true;
  menu_hint_line_ = line;
  show_note();
}

void WebHost::show_note() {
  // The lock keys' warning first; else how the menu opens until the first
  // key; else who is who.
  const std::string text = !lock_line_.empty() ? lock_line_
                           : menu_hint_        ? std::string(menu_hint_line_)
                                               : std::string(identity_);
  if (text == note_text_) return;
  note_text_ = text;
  page_.set_note(note_text_, common::note_frame({note_text_}));
}

bool WebHost::handle_key(const PageKey& key, services::Machine& machine) {
  const DomKeyResult result =
      translate_dom_key({key.key, key.code, key.ctrl, key.alt, key.shift, key.meta, key.repeat});
  if (menu_hint_) {
    menu_hint_ = false;
    show_note();
  }
  const bool escape_key =
      result.keystrokes.size() == 1 &&
      result.keystrokes.front() == services::Keystroke::character(common::pc_keys::kEscape);
  if (escape_key && menu_ != nullptr) {
    // Esc opens the menu, in play and in a replay alike.
    if (!key.repeat) menu_asked_ = true;
    return false;
  }
  if (player_ != nullptr) {
    // A replay's keys are the script's; Esc ends it, and its own keys seek.
    if (!key.repeat && escape_key) {
      stop_asked_ = true;
    } else if (result.keystrokes.size() == 1) {
      handle_replay_key(result.keystrokes.front());
    }
    return false;
  }
  watch_locks(key);
  // Esc is the page's, never the game's: it ends a demonstration and
  // otherwise does nothing (a recording or a script can still type it).
  const bool escape =
      result.keystrokes.size() == 1 &&
      result.keystrokes.front() == services::Keystroke::character(common::pc_keys::kEscape);
  if (escape) {
    if (run_.attract_mode() && !key.repeat) stop_asked_ = true;
    if (begin_wait_.waiting() && !key.repeat) cancel_asked_ = true;
    return false;
  }
  keys::KeySink& keyboard = run_.typist_sink(machine);
  // A key the key map names types its key string whatever the lock and
  // shift keys say (the modifier keys themselves may be named: `arrows`
  // slows and speeds with Right Ctrl and Right Shift).
  if (const std::optional<std::string> name = physical_key_of_code(key.code)) {
    const bool modifier = key.code.starts_with("Control") || key.code.starts_with("Shift") ||
                          key.code.starts_with("Alt");
    const std::optional<services::Keystroke> mapped = key_map_.mapped(*name);
    if (mapped && (modifier || !(key.ctrl || key.alt || key.meta))) {
      keyboard.type(*mapped);
      return true;
    }
  }
  if (result.break_key) keyboard.press_break();
  for (const services::Keystroke& keystroke : result.keystrokes) keyboard.type(keystroke);
  return result.break_key || !result.keystrokes.empty();
}

void WebHost::handle_request(PageRequest request) {
  switch (request.kind) {
    case PageRequest::Kind::SaveRecording:
      if (recording_ != nullptr) {
        page_.offer_file(recording_->file_name(),
                         recording_->text_if_stopped_now(*run_.recorder()));
      } else {
        page_.set_status("a replay is not recorded again: save the recording while you play");
      }
      break;
    case PageRequest::Kind::Replay: {
      std::string refusal;
      if (std::optional<common::Script> replay = page_replay_script(request, refusal)) {
        replay_ = std::move(replay);
        replay_text_ = std::move(request.text);
        stop_asked_ = true;
      } else {
        page_.set_status(refusal);
      }
      break;
    }
    case PageRequest::Kind::PlayAgain:
      // Only offered once the game has ended.
      break;
    case PageRequest::Kind::OpenMenu:
      menu_asked_ = menu_ != nullptr;
      break;
    case PageRequest::Kind::MenuPoint:
    case PageRequest::Kind::MenuPick:
    case PageRequest::Kind::PadButton:
      // Only while the menu is open.
      break;
    case PageRequest::Kind::Seek:
      if (index_ != nullptr) {
        const double fraction = page_number(request.text).value_or(-1.0);
        if (!(fraction >= 0.0 && fraction <= 1.0)) break;
        held_ = false;
        const common::SeekTarget target = common::target_at_fraction(*index_, fraction);
        if (!target.reached(place_) || target.behind(place_)) seek_asked_ = target;
      }
      break;
    case PageRequest::Kind::Share:
      if (recording_ != nullptr) {
        page_.offer_link(recording_->file_name(),
                         recording_->text_if_stopped_now(*run_.recorder()));
      } else if (!shared_text_.empty()) {
        page_.offer_link(shared_name_, shared_text_);
      }
      break;
  }
}

void WebHost::watch_locks(const PageKey& key) {
  // The browser tells the lock keys only with a key event, and not always.
  if (key.caps_lock) caps_lock_ = key.caps_lock;
  if (key.num_lock) num_lock_ = key.num_lock;
  if (!caps_lock_ || !num_lock_) return;
  const std::optional<common::LockNote> note =
      common::lock_note_for(*caps_lock_, *num_lock_, key_map_.lock_needs());
  // The page has room for one line below its picture.
  lock_line_ = note ? note->one_line : std::string();
  show_note();
}

common::RealNs WebHost::present_if_due(const services::Display& display, common::RealNs now_ns) {
  common::PicturePace::Asked asked;
  asked.frame_ns = kFrameNs;
  asked.final = now_ns == kNever;
  if (asked.final) now_ns = real_now_ns();
  const common::PicturePace::Due due = picture_.due(display, now_ns, asked);
  if (due.show == common::PicturePace::Show::Nothing) return due.wake_ns;
  common::render_rgb(display, frame_, {due.look.text_lit, due.look.cursor_lit});
  page_.show(frame_);
  picture_.shown(due, now_ns);
  return due.wake_ns;
}

void WebHost::hand_over_sound(const services::Machine& machine) {
  if (speed_changed_) {
    tones_ = common::ToneHandover(kSoundRateHz, pacer_.pace_percent());
    tones_.skip_to(machine.speaker());
    speed_changed_ = false;
  }
  const std::optional<double> sound_now_s = page_.sound_now_s();
  if (!sound_now_s) return;
  const auto sample =
      static_cast<std::int64_t>((*sound_now_s + kSoundLeadS) * static_cast<double>(kSoundRateHz));
  const common::StreamPoint now{pacer_.emulated_at(real_now_ns()), sample};
  for (const common::ScheduledTone& tone :
       tones_.hand_over(machine.speaker(), machine.now_ns(), now, sample)) {
    page_.play_tone(tone.sequence, static_cast<double>(tone.start_sample) / kSoundRateHz,
                    static_cast<double>(tone.end_sample) / kSoundRateHz,
                    static_cast<double>(services::kTimerInputHz) / tone.divisor);
  }
}

}  // namespace hosts::web
