// The web host's pace, keys, picture, sound and requests. Everything runs
// inside a call from the machine; the page gets its turn in Page::sleep.
#include "hosts/web/web_host.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "hosts/common/frame_view.hpp"
#include "hosts/common/key_map.hpp"
#include "hosts/web/dom_keys.hpp"

namespace hosts::web {

namespace {

constexpr common::RealNs kNever = std::numeric_limits<common::RealNs>::max();
// A deadline this close counts as reached.
constexpr common::RealNs kCloseEnoughNs = 500'000;
// The sound's clock counted in samples of this rate, the unit ToneHandover
// places tones in.
constexpr int kSoundRateHz = 48'000;
constexpr std::uint8_t kEscape = 27;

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
    : page_(page), run_(run), pacer_(pace_percent), tones_(kSoundRateHz, pace_percent) {
  last_turn_ns_ = real_now_ns();
}

void WebHost::record_to(LiveRecording& recording) {
  recording_ = &recording;
  page_.set_status("recording this match: Save recording keeps it");
}

void WebHost::replay_from(common::ScriptPlayer& player, std::string_view name) {
  player_ = &player;
  run_.add_host_source(player);
  page_.set_status("replay of " + std::string(name) + " (Esc ends it)");
  page_.set_note({}, {});
}

void WebHost::keep_pace(services::Machine& machine, services::PacePoint point) {
  const common::HostMoment now = common::HostMoment::at_pace(machine, point);
  run_.call_began(now);
  const common::RealNs due_ns = pacer_.due_real_ns(machine.now_ns(), real_now_ns());
  hand_over_sound(machine);
  serve(machine, due_ns, false);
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
  play_sources(machine, now);
  if (machine.keys_waiting() == 0 && !machine.break_note()) serve(machine, kNever, true);
  // Emulated time stood still while the game waited: no debt has built up.
  pacer_.anchor(machine.now_ns(), real_now_ns());
  hand_over_sound(machine);
}

void WebHost::program_ended(const services::Machine& machine) {
  hand_over_sound(machine);
  present_if_due(machine.display(), kNever);
}

void WebHost::rest_in_replay(services::Machine& machine) {
  // The script has nothing more to type: the run ends as a headless one would.
  if (player_->finished()) stop_run();
  play_sources(machine, common::HostMoment::at_rest(machine));
  // The poll before this rest found nothing, so whatever waits now is the
  // script's answer: the prompt stays up a moment for the viewer.
  if (machine.keys_waiting() > 0 || machine.break_note()) {
    serve(machine, real_now_ns() + pacer_.real_length_ns(kPromptHoldNs), false);
  } else {
    serve(machine, real_now_ns(), false);
  }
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

void WebHost::stop_run() {
  stopped_by_host_ = true;
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, {}};
}

WebHost::Outcome WebHost::serve(services::Machine& machine, common::RealNs deadline_ns,
                                bool until_key) {
  for (;;) {
    bool key_arrived = false;
    while (std::optional<PageKey> key = page_.next_key()) {
      key_arrived = handle_key(*key, machine) || key_arrived;
    }
    while (std::optional<PageRequest> request = page_.next_request()) {
      handle_request(std::move(*request));
    }
    if (stop_asked_) stop_run();
    common::RealNs now_ns = real_now_ns();
    const common::RealNs picture_wake_ns = present_if_due(machine.display(), now_ns);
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
    page_.sleep(std::clamp<common::RealNs>(wake_ns - now_ns, 0, kLongestSleepNs));
    last_turn_ns_ = real_now_ns();
  }
}

bool WebHost::handle_key(const PageKey& key, services::Machine& machine) {
  const DomKeyResult result =
      translate_dom_key({key.key, key.code, key.ctrl, key.alt, key.shift, key.meta, key.repeat});
  if (player_ != nullptr) {
    // A replay's keys are the script's; Esc ends it.
    if (!key.repeat && result.keystrokes.size() == 1 &&
        result.keystrokes.front() == services::Keystroke::character(kEscape)) {
      stop_asked_ = true;
    }
    return false;
  }
  watch_locks(key);
  keys::KeySink& keyboard = run_.typist_sink(machine);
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
    case PageRequest::Kind::Replay:
      try {
        replay_ = common::parse_script(request.text, request.name);
        replay_text_ = std::move(request.text);
        stop_asked_ = true;
      } catch (const common::ScriptError& error) {
        page_.set_status(std::string("zepra: cannot replay ") + error.what());
      }
      break;
    case PageRequest::Kind::PlayAgain:
      // Only offered once the game has ended.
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
  // The page's keys are the PC's own, the classic key map.
  const std::optional<common::LockNote> note = common::lock_note_for(
      *caps_lock_, *num_lock_, common::KeyMap::preset("classic")->lock_needs());
  // The page has room for one line below its picture.
  const std::string text = note ? note->one_line : std::string();
  if (text == note_text_) return;
  note_text_ = text;
  page_.set_note(note_text_, common::note_frame({note_text_}));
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
