// Lockstep on the key streams: what makes the game on every machine of a
// match the same. No network and no clock here; the sessions (session.hpp,
// watch.hpp) carry the events and the progress across and ask this at
// every host call.
//
// A match has one input stream a player: stream 0 is the host's (cycle
// 1's), stream 1 the joiner's (cycle 2's). A side types into at most one of
// them, its local stream; the others are remote, their events and
// progress coming from the network. An observer (a spectator) has no local
// stream: it receives the merged stream and types nothing, and its game
// goes exactly where the players' go.
//
// Everything the game does follows from which key each poll returns (and at
// which moment the break key comes), so every side places the same events
// at the same host calls, in one order: stream 0's events first.
//
//   - A key typed when the machine stands at emulated time T acts from
//     T + delay: it goes to the first poll at or after that time. In play,
//     where a poll comes every step (50 ms), that is the poll it was typed
//     before plus the delay in steps; where polls come in a burst (the 16
//     that clear the type-ahead between rounds) the burst needs no round
//     trip of its own.
//   - The break key acts at the first host call at or after its time, so it
//     can cut a tone or end the crash chirp on both sides at the same call.
//   - Each side tells the others its progress: none of its later keys acts
//     before it. A host call at time t goes on once every remote stream's
//     progress is past t (the local one's always is).
//   - A resting prompt (a poll found nothing; the game waits for a key)
//     stands still in emulated time, so time cannot settle it. Instead a
//     side that has keys there sends a rest word: "my keys not yet placed go
//     to the poll after this rest". The other side answers with its own
//     word, and the rest ends on every side at that poll once every
//     stream's word is in (an observer only listens for them). A side with nothing
//     to say sends nothing, so two idle players cost no traffic. A script
//     says at once that it has run out, or that it types only after more
//     polls (a `wait` at a prompt, which polls on there as it does alone):
//     when both sides want polls, or one wants them and the other has run
//     out, the rest ends with nothing placed and the game polls again; when
//     both have run out with nothing to place, the run ends there.
//   - A rest word carries a hash of the display, so the games are compared
//     at every answered prompt (every round start among them); an observer
//     compares its own display with the players' words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "keys/host_moment.hpp"
#include "keys/key_gate.hpp"
#include "keys/key_source.hpp"
#include "online/wire.hpp"
#include "services/keyboard.hpp"

namespace online {

class ForeignKeyError;

// The peer broke the rules, or the games differ. The text says how.
class LockstepError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // This error as a foreign key, which a refusal words with the cycle and
  // the key; none for any other. Asked of the error rather than found by a
  // cast, so that the page builds without run-time type information.
  virtual const ForeignKeyError* foreign_key() const noexcept { return nullptr; }
};

// A stream held a key of another player's cycle (cycle_keys.hpp): on one
// keyboard, a hand reaching across to the other player's keys. `cycle` is
// the cycle the key steers.
class ForeignKeyError : public LockstepError {
 public:
  ForeignKeyError(int cycle, const services::Keystroke& keystroke);
  const ForeignKeyError* foreign_key() const noexcept final { return this; }
  int cycle;
  services::Keystroke keystroke;
};

class Lockstep {
 public:
  enum class Verdict { Go, Wait, BothFinished };
  // Events one stream may hold unplaced; more is a flood.
  static constexpr std::size_t kMostPending = 4096;
  // A match of this game: two players.
  static constexpr std::size_t kPlayers = 2;

  // `streams` input streams, stream i steered by cycle i + 1 (a key of
  // another cycle in it is foreign); `local_stream` is the one this side
  // types into, or none for an observer.
  Lockstep(std::size_t streams, std::optional<std::size_t> local_stream);
  // A player of a match: the host's stream is local, or the joiner's.
  explicit Lockstep(bool local_is_host)
      : Lockstep(kPlayers, std::optional<std::size_t>(local_is_host ? 0 : 1)) {}
  // A spectator of a match.
  static Lockstep observer() { return Lockstep(kPlayers, std::nullopt); }

  bool observing() const { return !local_; }

  // Local keys act `delay_ns` after the moment they are typed at (at least
  // one step). Changing it never moves a key before the progress already
  // promised.
  void set_delay_ns(std::int64_t delay_ns) { delay_ns_ = delay_ns; }
  std::int64_t delay_ns() const { return delay_ns_; }

  // A local key or break key at emulated time `now_ns`: the event to send.
  // Only for a player.
  WireEvent local_key(const services::Keystroke& keystroke, std::int64_t now_ns);
  WireEvent local_break(std::int64_t now_ns);
  // The local progress at `now_ns` (it never goes back).
  std::int64_t local_progress(std::int64_t now_ns);
  std::uint32_t local_events() const { return local_ ? streams_[*local_].sent : 0; }

  // Stream `stream`'s event number `seq` (a remote stream): the next one,
  // or one already had (which must be the same). Throws LockstepError on
  // nonsense, ForeignKeyError for a key of another cycle than the stream's.
  void stream_event(std::size_t stream, std::uint32_t seq, const WireEvent& event);
  // A remote stream's progress, which holds once its first `events_sent`
  // events are here.
  void stream_progress(std::size_t stream, std::int64_t progress_ns, std::uint32_t events_sent);
  std::uint32_t stream_events(std::size_t stream) const { return streams_.at(stream).received; }
  std::int64_t stream_progress_ns(std::size_t stream) const {
    return streams_.at(stream).progress_ns;
  }

  // A player's one remote stream, the peer's.
  std::size_t peer_stream() const { return local_ == 0 ? 1 : 0; }
  void peer_event(std::uint32_t seq, const WireEvent& event) {
    stream_event(peer_stream(), seq, event);
  }
  void peer_progress(std::int64_t progress_ns, std::uint32_t events_sent) {
    stream_progress(peer_stream(), progress_ns, events_sent);
  }
  std::uint32_t peer_events() const { return stream_events(peer_stream()); }
  std::int64_t peer_progress_ns() const { return stream_progress_ns(peer_stream()); }
  // Whether this side has spoken at the rest after `rest_polls` polls in a
  // way that an honest peer answers at once (keys to place, or more polls
  // wanted), and has no answer yet from every remote stream. Never for an
  // observer, which never speaks.
  bool awaits_answer(std::uint64_t rest_polls) const;

  // At a host call: whether the machine may go on. `display_hash` is the
  // display's now (used at a rest). May add local events to send to
  // `to_send` (a rest word). Throws LockstepError when the games differ.
  Verdict check(const keys::HostMoment& now, std::int64_t now_ns, std::uint64_t display_hash,
                keys::LocalTyping typing, std::vector<WireEvent>& to_send);
  // Whether the last rest that ended was answered by this side after a
  // remote word had come (so that side has been waiting a one-way trip).
  bool answered_peer() const { return answered_peer_; }

  // After check() said Go: types the events due at this call into `sink`,
  // stream 0's first.
  void place(const keys::HostMoment& now, std::int64_t now_ns, keys::KeySink& sink);

 private:
  struct Stream {
    std::deque<WireEvent> pending;  // in order; placed events are gone
    std::uint32_t sent = 0;         // local: events made
    std::uint32_t received = 0;     // remote: events taken in
    std::vector<WireEvent> recent;  // remote: the last few taken, for repeats
    std::int64_t progress_ns = 0;   // no later Key or Break acts before it
    std::int64_t last_target_ns = 0;
    std::uint64_t last_rest = 0;  // the last rest word's polls (0: none)
    // Remote: the best progress still waiting for its events.
    std::optional<std::pair<std::int64_t, std::uint32_t>> progress_due;
  };
  static const WireEvent* rest_word(const Stream& stream, std::uint64_t rest_polls);
  // Keys and breaks before `stream`'s first rest word.
  static bool has_unplaced(const Stream& stream);
  void place_stream(Stream& stream, const keys::HostMoment& now, std::int64_t now_ns,
                    keys::KeySink& sink);
  void take_remote_event(std::size_t stream, const WireEvent& event);
  Stream& remote(std::size_t stream);
  WireEvent local_event(WireEvent event, std::int64_t now_ns);

  std::optional<std::size_t> local_;
  std::int64_t delay_ns_ = 50'000'000;
  std::vector<Stream> streams_;
  std::optional<std::uint64_t> resolved_rest_;
  bool answered_peer_ = false;
};

}  // namespace online
