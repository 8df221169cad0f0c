// The lockstep rules; see lockstep.hpp for why they are what they are.
#include "online/lockstep.hpp"

#include <algorithm>

#include "online/cycle_keys.hpp"

namespace online {

namespace {

constexpr std::size_t kRecentKept = 64;

std::string polls_text(std::uint64_t polls) {
  return std::to_string(polls);
}

}  // namespace

ForeignKeyError::ForeignKeyError(int cycle, const services::Keystroke& keystroke)
    : LockstepError("a key for cycle " + std::to_string(cycle)),
      cycle(cycle),
      keystroke(keystroke) {}

WireEvent Lockstep::local_key(const services::Keystroke& keystroke, std::int64_t now_ns) {
  WireEvent event;
  event.kind = WireEvent::Kind::Key;
  event.keystroke = keystroke;
  event.target_ns = std::max({now_ns + delay_ns_, local_.progress_ns, local_.last_target_ns});
  local_.last_target_ns = event.target_ns;
  local_.pending.push_back(event);
  ++local_.sent;
  return event;
}

WireEvent Lockstep::local_break(std::int64_t now_ns) {
  WireEvent event;
  event.kind = WireEvent::Kind::Break;
  event.target_ns = std::max({now_ns + delay_ns_, local_.progress_ns, local_.last_target_ns});
  local_.last_target_ns = event.target_ns;
  local_.pending.push_back(event);
  ++local_.sent;
  return event;
}

std::int64_t Lockstep::local_progress(std::int64_t now_ns) {
  local_.progress_ns = std::max(local_.progress_ns, now_ns + delay_ns_);
  return local_.progress_ns;
}

void Lockstep::peer_event(std::uint32_t seq, const WireEvent& event) {
  if (seq == 0) throw LockstepError("an event numbered 0");
  if (seq <= peer_.received) {
    // A repeat: it must say what the first copy said.
    const std::uint32_t back = peer_.received - seq;
    if (back < peer_.recent.size() && peer_.recent[peer_.recent.size() - 1 - back] != event) {
      throw LockstepError("two different events under one number");
    }
    return;
  }
  if (seq != peer_.received + 1) return;  // a later repeat; its turn comes
  take_peer_event(event);
  ++peer_.received;
  peer_.recent.push_back(event);
  if (peer_.recent.size() > kRecentKept) peer_.recent.erase(peer_.recent.begin());
  if (peer_progress_due_ && peer_progress_due_->second <= peer_.received) {
    peer_.progress_ns = std::max(peer_.progress_ns, peer_progress_due_->first);
    peer_progress_due_.reset();
  }
}

void Lockstep::take_peer_event(const WireEvent& event) {
  if (peer_.pending.size() >= kMostPending) throw LockstepError("more keys than anyone can type");
  if (event.kind == WireEvent::Kind::Rest) {
    if (event.rest_polls == 0 || event.rest_polls <= peer_.last_rest ||
        (resolved_rest_ && event.rest_polls <= *resolved_rest_)) {
      throw LockstepError("a rest word for a prompt already passed");
    }
    peer_.last_rest = event.rest_polls;
  } else {
    const int local_cycle = local_is_host_ ? 1 : 2;
    if (event.kind == WireEvent::Kind::Key && cycle_of(event.keystroke) == local_cycle) {
      throw ForeignKeyError(local_cycle, event.keystroke);
    }
    if (event.target_ns < peer_.progress_ns || event.target_ns < peer_.last_target_ns) {
      throw LockstepError("a key for a moment already passed");
    }
    peer_.last_target_ns = event.target_ns;
  }
  peer_.pending.push_back(event);
}

void Lockstep::peer_progress(std::int64_t progress_ns, std::uint32_t events_sent) {
  if (events_sent <= peer_.received) {
    peer_.progress_ns = std::max(peer_.progress_ns, progress_ns);
    return;
  }
  if (!peer_progress_due_ || peer_progress_due_->first < progress_ns) {
    peer_progress_due_ = std::make_pair(progress_ns, events_sent);
  }
}

const WireEvent* Lockstep::rest_word(const Stream& stream, std::uint64_t rest_polls) {
  for (const WireEvent& event : stream.pending) {
    if (event.kind == WireEvent::Kind::Rest && event.rest_polls == rest_polls) return &event;
  }
  return nullptr;
}

bool Lockstep::awaits_answer(std::uint64_t rest_polls) const {
  const WireEvent* mine = rest_word(local_, rest_polls);
  if (mine == nullptr || rest_word(peer_, rest_polls) != nullptr) return false;
  return has_unplaced(local_) || mine->more_polls;
}

bool Lockstep::has_unplaced(const Stream& stream) {
  return !stream.pending.empty() && stream.pending.front().kind != WireEvent::Kind::Rest;
}

Lockstep::Verdict Lockstep::check(const keys::HostMoment& now, std::int64_t now_ns,
                                  std::uint64_t display_hash, keys::LocalTyping typing,
                                  std::vector<WireEvent>& to_send) {
  if (now.resting) {
    const std::uint64_t rest = now.polls_done;
    if (resolved_rest_ == rest) return Verdict::Go;
    const WireEvent* theirs = rest_word(peer_, rest);
    const WireEvent* mine = rest_word(local_, rest);
    if (mine == nullptr) {
      // Speak when there is something to place, when a script has run out
      // or wants polls, or to answer a word that places something or wants
      // polls; the empty word of a script that has run out waits for this
      // side's own keys.
      const bool answer = theirs != nullptr && (has_unplaced(peer_) || theirs->more_polls);
      if (!has_unplaced(local_) && typing == keys::LocalTyping::Maybe && !answer) {
        return Verdict::Wait;
      }
      WireEvent word;
      word.kind = WireEvent::Kind::Rest;
      word.rest_polls = rest;
      word.finished = typing == keys::LocalTyping::Never;
      word.more_polls = typing == keys::LocalTyping::AfterMorePolls;
      word.display_hash = display_hash;
      local_.pending.push_back(word);
      local_.last_rest = rest;
      ++local_.sent;
      to_send.push_back(word);
      answered_peer_ = theirs != nullptr;
      mine = &local_.pending.back();
    }
    if (theirs == nullptr) return Verdict::Wait;
    if (theirs->display_hash != mine->display_hash) {
      throw LockstepError("the two games differ: their displays at the prompt after poll " +
                          polls_text(rest) + " are not the same");
    }
    if (mine->finished && theirs->finished && !has_unplaced(local_) && !has_unplaced(peer_)) {
      return Verdict::BothFinished;
    }
    resolved_rest_ = rest;
    return Verdict::Go;
  }
  for (const WireEvent& event : peer_.pending) {
    if (event.kind != WireEvent::Kind::Rest) continue;
    if (event.rest_polls <= now.polls_done && resolved_rest_ != event.rest_polls) {
      throw LockstepError("the two games differ: the other one waited at a prompt after poll " +
                          polls_text(event.rest_polls) + " where this one did not");
    }
    break;
  }
  return peer_.progress_ns > now_ns ? Verdict::Go : Verdict::Wait;
}

void Lockstep::place(const keys::HostMoment& now, std::int64_t now_ns, keys::KeySink& sink) {
  Stream& first = local_is_host_ ? local_ : peer_;
  Stream& second = local_is_host_ ? peer_ : local_;
  place_stream(first, now, now_ns, sink);
  place_stream(second, now, now_ns, sink);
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
  if (now.before_poll && resolved_rest_ == now.polls_done && rest_word(stream, now.polls_done)) {
    // The poll after an answered rest: everything before the word.
    while (!stream.pending.empty()) {
      const WireEvent event = stream.pending.front();
      stream.pending.pop_front();
      if (event.kind == WireEvent::Kind::Rest) break;
      act(event);
    }
  }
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
