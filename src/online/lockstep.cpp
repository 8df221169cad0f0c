// The lockstep rules; see lockstep.hpp for why they are what they are.
#include "online/lockstep.hpp"

#include <algorithm>
#include <stdexcept>

#include "online/cycle_keys.hpp"

namespace online {

namespace {

// How many taken events a stream keeps for comparing repeats; a repeat of an older one is dropped
// without a comparison.
constexpr std::size_t kRecentKept = 64;

std::string polls_text(std::uint64_t polls) {
  return std::to_string(polls);
}

}  // namespace

ForeignKeyError::ForeignKeyError(int cycle, const services::Keystroke& keystroke)
    : LockstepError("a key for cycle " + std::to_string(cycle)),
      cycle(cycle),
      keystroke(keystroke) {}

Lockstep::Lockstep(std::size_t streams, std::optional<std::size_t> local_stream)
    : local_(local_stream), streams_(streams) {
  // From here on streams_ is indexed by *local_ with no further check, so an index out of range
  // has to stop here.
  if (local_ && *local_ >= streams) throw std::invalid_argument("no such local stream");
}

WireEvent Lockstep::local_event(WireEvent event, std::int64_t now_ns) {
  if (!local_) throw std::logic_error("an observer types nothing");
  Stream& local = streams_[*local_];
  // The latest of three times wins, which keeps targets in order when the delay shrinks. Say 250
  // ms was promised at 100 ms under a 150 ms delay, and the delay then drops to 50 ms: a key typed
  // at 120 ms gets 250 ms, not 170 ms.
  event.target_ns = std::max({now_ns + delay_ns_, local.progress_ns, local.last_target_ns});
  local.last_target_ns = event.target_ns;
  local.pending.push_back(event);
  ++local.sent;
  return event;
}

WireEvent Lockstep::local_key(const services::Keystroke& keystroke, std::int64_t now_ns) {
  WireEvent event;
  event.kind = WireEvent::Kind::Key;
  event.keystroke = keystroke;
  return local_event(event, now_ns);
}

WireEvent Lockstep::local_break(std::int64_t now_ns) {
  WireEvent event;
  event.kind = WireEvent::Kind::Break;
  return local_event(event, now_ns);
}

std::int64_t Lockstep::local_progress(std::int64_t now_ns) {
  if (!local_) return 0;
  Stream& local = streams_[*local_];
  // The promise is stored as well as returned, because local_event() holds later targets to it.
  local.progress_ns = std::max(local.progress_ns, now_ns + delay_ns_);
  return local.progress_ns;
}

Lockstep::Stream& Lockstep::remote(std::size_t stream) {
  // An observer's empty local_ equals no index, so for it any stream in range counts as remote.
  if (stream >= streams_.size() || stream == local_) {
    throw std::invalid_argument("no such remote stream");
  }
  return streams_[stream];
}

void Lockstep::stream_event(std::size_t stream, std::uint32_t seq, const WireEvent& event) {
  Stream& from = remote(stream);
  if (seq == 0) throw LockstepError("an event numbered 0");
  if (seq <= from.received) {
    // A repeat: it must say what the first copy said.
    const std::uint32_t back = from.received - seq;
    // `back` counts from the newest kept event: with 10 taken, a repeat of number 8 gives 2, the
    // third from the end.
    if (back < from.recent.size() && from.recent[from.recent.size() - 1 - back] != event) {
      throw LockstepError("two different events under one number");
    }
    return;
  }
  if (seq != from.received + 1) return;  // a later repeat; its turn comes
  // Taken before it is counted: if this throws, `received` and `recent` stay as they were.
  take_remote_event(stream, event);
  ++from.received;
  from.recent.push_back(event);
  if (from.recent.size() > kRecentKept) from.recent.erase(from.recent.begin());
  // Held progress is applied after the event has passed its checks. With 300 ms held until 12
  // events are in, event 12 aimed at 260 ms is accepted first; raising the progress earlier would
  // have it refused as late.
  if (from.progress_due && from.progress_due->second <= from.received) {
    from.progress_ns = std::max(from.progress_ns, from.progress_due->first);
    from.progress_due.reset();
  }
}

void Lockstep::take_remote_event(std::size_t stream, const WireEvent& event) {
  Stream& from = streams_[stream];
  if (from.pending.size() >= kMostPending) throw LockstepError("more keys than anyone can type");
  if (event.kind == WireEvent::Kind::Rest) {
    // Rest words must name growing poll counts, so a stream's first pending word is its earliest,
    // which check() relies on. 0 is refused because last_rest uses it for "none".
    if (event.rest_polls == 0 || event.rest_polls <= from.last_rest ||
        (resolved_rest_ && event.rest_polls <= *resolved_rest_)) {
      throw LockstepError("a rest word for a prompt already passed");
    }
    from.last_rest = event.rest_polls;
  } else {
    // Each stream steers its own cycle alone; the shared keys are anyone's.
    const int own_cycle = static_cast<int>(stream) + 1;
    if (event.kind == WireEvent::Kind::Key) {
      const int cycle = cycle_of(event.keystroke);
      if (cycle != 0 && cycle != own_cycle) throw ForeignKeyError(cycle, event.keystroke);
    }
    // Equal times pass: several keys may share one target, and a key may fall exactly on the
    // promised progress.
    if (event.target_ns < from.progress_ns || event.target_ns < from.last_target_ns) {
      throw LockstepError("a key for a moment already passed");
    }
    from.last_target_ns = event.target_ns;
  }
  from.pending.push_back(event);
}

void Lockstep::stream_progress(std::size_t stream, std::int64_t progress_ns,
                               std::uint32_t events_sent) {
  Stream& from = remote(stream);
  // Progress counts at once when the events it covers are here. Otherwise it must wait, or this
  // side could run past the moment of an event still on its way.
  if (events_sent <= from.received) {
    from.progress_ns = std::max(from.progress_ns, progress_ns);
    return;
  }
  if (!from.progress_due || from.progress_due->first < progress_ns) {
    from.progress_due = std::make_pair(progress_ns, events_sent);
  }
}

// Looks through the whole queue, since keys may stand before the word. The pointer holds until
// that event is taken out of the deque; null means no word for this rest.
const WireEvent* Lockstep::rest_word(const Stream& stream, std::uint64_t rest_polls) {
  for (const WireEvent& event : stream.pending) {
    if (event.kind == WireEvent::Kind::Rest && event.rest_polls == rest_polls) return &event;
  }
  return nullptr;
}

bool Lockstep::awaits_answer(std::uint64_t rest_polls) const {
  if (!local_) return false;
  const Stream& local = streams_[*local_];
  const WireEvent* mine = rest_word(local, rest_polls);
  if (mine == nullptr) return false;
  bool all_answered = true;
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    if (i != local_ && rest_word(streams_[i], rest_polls) == nullptr) all_answered = false;
  }
  // A word that merely says the script has run out is left out here, since the other player may be
  // idle at the prompt and owes it no quick reply.
  return !all_answered && (has_unplaced(local) || mine->more_polls);
}

bool Lockstep::has_unplaced(const Stream& stream) {
  // Keys behind a rest word belong to a later moment, so the front alone decides: a Rest there
  // means nothing is left to place at that rest.
  return !stream.pending.empty() && stream.pending.front().kind != WireEvent::Kind::Rest;
}

Lockstep::Verdict Lockstep::check(const keys::HostMoment& now, std::int64_t now_ns,
                                  std::uint64_t display_hash, keys::LocalTyping typing,
                                  std::vector<WireEvent>& to_send) {
  if (now.resting) {
    const std::uint64_t rest = now.polls_done;
    // This rest is already settled, so a repeated call neither speaks again nor compares again.
    if (resolved_rest_ == rest) return Verdict::Go;
    // Whether some remote word here places something or wants polls (which
    // an honest side answers at once), and whether any has come at all.
    bool asks_answer = false;
    bool any_word = false;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      if (i == local_) continue;
      if (const WireEvent* theirs = rest_word(streams_[i], rest)) {
        any_word = true;
        if (has_unplaced(streams_[i]) || theirs->more_polls) asks_answer = true;
      }
    }
    if (local_ && rest_word(streams_[*local_], rest) == nullptr) {
      Stream& local = streams_[*local_];
      // Speak when there is something to place, when a script has run out
      // or wants polls, or to answer a word that places something or wants
      // polls; the empty word of a script that has run out waits for this
      // side's own keys.
      if (!has_unplaced(local) && typing == keys::LocalTyping::Maybe && !asks_answer) {
        return Verdict::Wait;
      }
      WireEvent word;
      word.kind = WireEvent::Kind::Rest;
      word.rest_polls = rest;
      word.finished = typing == keys::LocalTyping::Never;
      word.more_polls = typing == keys::LocalTyping::AfterMorePolls;
      word.display_hash = display_hash;
      // The word goes to the back of the queue: keys typed before it are placed at this rest, and
      // keys typed from now on stand behind it and wait.
      local.pending.push_back(word);
      local.last_rest = rest;
      ++local.sent;
      to_send.push_back(word);
      answered_peer_ = any_word;
    }
    // The rest ends once every stream has its word here. The games are
    // compared to this side's: a player's own word, an observer's display.
    const std::uint64_t own_hash =
        local_ ? rest_word(streams_[*local_], rest)->display_hash : display_hash;
    bool all_finished = true;
    bool any_unplaced = false;
    for (const Stream& stream : streams_) {
      const WireEvent* word = rest_word(stream, rest);
      if (word == nullptr) return Verdict::Wait;
      all_finished = all_finished && word->finished;
      any_unplaced = any_unplaced || has_unplaced(stream);
    }
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      if (rest_word(streams_[i], rest)->display_hash != own_hash) {
        throw LockstepError("the two games differ: " +
                            std::string(local_ ? "their displays"
                                               : "the display of player " + std::to_string(i + 1) +
                                                     " and this one") +
                            " at the prompt after poll " + polls_text(rest) + " are not the same");
      }
    }
    // Keys still to place keep the run going even when every script has run out; the rest is then
    // resolved as usual so that place() can type them.
    if (all_finished && !any_unplaced) return Verdict::BothFinished;
    resolved_rest_ = rest;
    return Verdict::Go;
  }
  bool all_ahead = true;
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    if (i == local_) continue;
    for (const WireEvent& event : streams_[i].pending) {
      if (event.kind != WireEvent::Kind::Rest) continue;
      // An unresolved word for a poll already done means the games took different paths: with 40
      // polls done here, a word for 38 throws, while one for 45 just shows that the sender is
      // ahead.
      if (event.rest_polls <= now.polls_done && resolved_rest_ != event.rest_polls) {
        throw LockstepError(
            "the two games differ: " +
            std::string(local_ ? "the other one" : "player " + std::to_string(i + 1) + "'s game") +
            " waited at a prompt after poll " + polls_text(event.rest_polls) +
            " where this one did not");
      }
      break;
    }
    // Progress equal to now_ns is not enough, because a key aimed at exactly that time is still
    // allowed to arrive.
    if (streams_[i].progress_ns <= now_ns) all_ahead = false;
  }
  return all_ahead ? Verdict::Go : Verdict::Wait;
}

void Lockstep::place(const keys::HostMoment& now, std::int64_t now_ns, keys::KeySink& sink) {
  // Finishing one stream before starting the next gives the sink the same order on every side.
  for (Stream& stream : streams_) place_stream(stream, now, now_ns, sink);
}

void Lockstep::place_stream(Stream& stream, const keys::HostMoment& now, std::int64_t now_ns,
                            keys::KeySink& sink) {
  if (now.resting) return;
  auto act = [&sink](const WireEvent& event) {
    if (event.kind == WireEvent::Kind::Break) {
      sink.press_break();
    } else {
      sink.type(event.keystroke);
    }
  };
  // Target times are ignored in this branch, as emulated time stood still during the rest. The
  // word itself is removed too, which opens the queue to the events behind it.
  if (now.before_poll && resolved_rest_ == now.polls_done && rest_word(stream, now.polls_done)) {
    // The poll after an answered rest: everything before the word.
    while (!stream.pending.empty()) {
      const WireEvent event = stream.pending.front();
      stream.pending.pop_front();
      if (event.kind == WireEvent::Kind::Rest) break;
      act(event);
    }
  }
  // Stops at the next rest word, whose keys and those after it must wait for that rest. An event
  // not yet due is stepped over rather than ending the loop, so a due break can act between polls
  // while earlier keys still wait for one.
  for (auto it = stream.pending.begin();
       it != stream.pending.end() && it->kind != WireEvent::Kind::Rest;) {
    const bool due =
        it->target_ns <= now_ns && (it->kind == WireEvent::Kind::Break || now.before_poll);
    if (!due) {
      ++it;
      continue;
    }
    act(*it);
    it = stream.pending.erase(it);
  }
}

}  // namespace online
