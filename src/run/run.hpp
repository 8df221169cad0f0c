// One run of the game, whatever shows it. A Run owns what every host would
// otherwise assemble by hand: the game state, the machine, the type-ahead
// and the recorder that listens at it, the key sources in their fixed
// order, the gate that may hold each call, the players besides the host's
// own typist, the other side of an online match, and the end of the run.
// A host supplies only input, picture, sound and real time.
//
// Using it, in a host:
//
//   run::Run run(settings);               // the trace and recording outputs
//   run.add_host_source(my_script);       // the host's own sources, if any
//   run::add_players(run, choice, ...);   // the computer, bots (run/cast.hpp)
//   run.go_online(run::online_peer(online));  // the peer (run/cast.hpp)
//   MyHost host(..., run);
//   const common::RunEnd end = run.play(host);
//   int status = run::close_run(run, end, files, std::cerr);  // desktop
//
// and at every pace point and rest, inside the host:
//
//   run.call_began(now);                          // the recorder hears of the call
//   typist.at_moment(now, machine, run.typist_sink(machine));  // own keys
//   while (run.gate() && !run.gate()->open(...))  // online: the peer's keys
//     ...serve the host and run.gate()->serve(...)
//   run.sources_type(now, machine);               // everyone else, in order
//
// The fixed order of sources at a call: the host's own typist (keyboard,
// script) first, typing into typist_sink(); then, once the gate is open,
// the host's other sources (a replay, stop requests) in the order added,
// the players (player 1's first), and the online peer last, all typing
// into the one type-ahead.
//
// Its two services for what comes after a start:
//
//  - running silently up to a moment (a replay's seek, a late start):
//    run.run_silently_to(target); at every pace point the host asks
//    run.passes_silently(machine, landed) and, while it says so, neither
//    paces, shows nor sounds the call; where it lands the host starts its
//    real time and sound afresh. A seek back throws
//    hosts::common::RunAgainTo out of the game: play(host, again) starts
//    the program again on a fresh machine and state, or from the replay's
//    checkpoint that the RunAgainTo names (resume_seeks_from), calls
//    `again` (a new script player, resumed at the checkpoint, where to
//    land), and the trace hears each call once unless
//    RunSettings::trace_every_rerun asks for every rerun's calls.
//  - restarting with other key sources (a menu choosing a new way to play):
//    the host ends the run (a HostStopped ProgramEnd, so play() returns and
//    the recording and trace close as for any stop) and run/runs.hpp's
//    play_runs makes a new Run for the way chosen on the same host's
//    window; nothing of the old run is kept, so the new one is exactly
//    what a fresh start would be.
//
// Knows no SDL, no file, no network: the trace and the recording are
// written to TextOuts the host gives, the peer and the players come in
// from run/cast.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.hpp"
#include "game/game_state.hpp"
#include "hosts/common/calls_once.hpp"
#include "hosts/common/replay_seek.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script_recorder.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/common/trace_writer.hpp"
#include "keys/host_moment.hpp"
#include "keys/key_gate.hpp"
#include "keys/key_source.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace run {

// What runs on the machine: the game, unless a test needs a program that
// misbehaves on purpose.
using Program = void (*)(services::Machine&, game::GameState&);

// The other side of an online match: where this side's own typist types,
// the gate that holds every call until the peer's keys for it are known,
// and the source that then types the merged keys.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual keys::KeySink& sink() = 0;
  virtual keys::KeyGate& gate() = 0;
  virtual keys::KeySource& source() = 0;
  // What a title says of the link ("connected to ...").
  virtual std::string status() const = 0;
  // Says goodbye once the run is over.
  virtual void finish() = 0;
  // Where the run should go silently before it is shown: a spectator come
  // late to a match under way catches up at once (asked at every call; an
  // answer comes once at most).
  virtual std::optional<hosts::common::SeekTarget> catch_up() { return std::nullopt; }
};

struct RunSettings {
  // Where the call trace goes; none when null. Must outlive the run.
  hosts::common::TextOut* trace = nullptr;
  // Where the recording goes, and its first lines; none when null. Must
  // outlive the run.
  hosts::common::TextOut* recording = nullptr;
  std::string recording_header;
  Program program = &game::run_game;
  // How the program goes on from a replay's checkpoint (a round's start
  // prompt); null when the program cannot.
  Program resume = &game::resume_at_start_prompt;
  // When a replay seeks back and the program starts again, whether the
  // trace hears the calls it already heard once more (true) or each call
  // once, as a straight replay would write it (false, the default).
  bool trace_every_rerun = false;
};

class Run {
 public:
  explicit Run(RunSettings settings = {});
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run();

  // The state the game plays on; players read it.
  game::GameState& state() { return state_; }
  const game::GameState& state() const { return state_; }

  // -- who types --------------------------------------------------------
  // One of the host's own sources (a replay's script, stop requests),
  // asked first at every call once the gate is open, in the order added.
  // It must outlive the run.
  void add_host_source(keys::KeySource& source) { host_sources_.push_back(&source); }
  // A player besides the host's typist (the computer, a bot), asked after
  // the host's sources, in the order added.
  void add_player(std::unique_ptr<keys::KeySource> player) {
    players_.push_back(std::move(player));
  }
  // A replay's players (T with --computer): not asked, nor named in the
  // title, until players_join() (the replay taken over, from that moment);
  // before or after they are added and described.
  void hold_players() {
    if (players_held_) return;
    players_held_ = true;
    held_title_ = std::move(players_title_);
    players_title_.clear();
  }
  void players_join() {
    if (!players_held_) return;
    players_held_ = false;
    players_title_ = std::move(held_title_);
  }
  // Done once the run is over, before the peer's goodbye (a bot's end).
  void when_over(std::function<void()> done) { when_over_.push_back(std::move(done)); }
  // Who plays whom, for a title ("you vs computer (hard)"), whether nobody
  // at the keyboard plays (the attract mode), and what has gone wrong with
  // a player ("bot 1 (x) exited with status 1"; asked when a title is put
  // right).
  void describe_players(std::string title, bool attract_mode,
                        std::function<std::string()> trouble = {});
  const std::string& players_title() const { return players_title_; }
  bool attract_mode() const { return attract_mode_; }
  std::string players_trouble() const { return trouble_ ? trouble_() : std::string(); }

  // Online: the peer becomes the gate, the sink of the host's own typist
  // and the last source.
  void go_online(std::unique_ptr<Peer> peer);
  // A gate without a peer (tests): held at `gate`, the typist types into
  // `typist_sink`. Both must outlive the run.
  void hold_at(keys::KeyGate& gate, keys::KeySink& typist_sink) {
    gate_ = &gate;
    typist_sink_ = &typist_sink;
  }
  Peer* peer() const { return peer_.get(); }
  keys::KeyGate* gate() const { return gate_; }

  // A replay that records only once taken over (T): the recorder hears
  // nothing until record_from_next_start(), and the next start of the run
  // (a hosts::common::RunAgainTo back to where T was pressed) is recorded
  // from its first call.
  void hold_recording() {
    if (records_once_) records_once_->hold();
  }
  void record_from_next_start() {
    if (records_once_) records_once_->record_from_next_start();
  }
  // Whether the trace holds more than this run has made so far (a replay
  // that went back): a play that takes another way from here would not be
  // traced as it goes.
  bool traced_further() const { return trace_once_ && trace_once_->behind_furthest(); }
  // The recorder, when the run records; a host may ask it to report a
  // failed write.
  hosts::common::ScriptRecorder* recorder() { return recorder_ ? &*recorder_ : nullptr; }

  // -- inside a host call -----------------------------------------------
  // Tells the recorder of the call; first thing at every call.
  void call_began(const keys::HostMoment& now);
  // The machine's type-ahead, the recorder listening: the one point where
  // every key enters.
  keys::TypeAhead& type_ahead(services::Machine& machine);
  // Where the host's own typist types: the gate's side online, otherwise
  // the type-ahead.
  keys::KeySink& typist_sink(services::Machine& machine);
  // Every source but the host's typist, in the fixed order.
  void sources_type(const keys::HostMoment& now, services::Machine& machine);

  // -- running silently (a seek, a late start) ---------------------------
  // From the next pace point on, no call is paced, shown or sounded by the
  // host until the first pace point that reaches `target` (the sources
  // still type, so the game goes exactly where it went). The trace is
  // written as ever, unless a rerun's calls are heard once only (see
  // RunSettings::trace_every_rerun).
  void run_silently_to(const hosts::common::SeekTarget& target) { silent_until_ = target; }
  // At a pace point: whether the host passes this call silently. The call
  // that reaches the target ends the silence, and `landed` says so: there
  // the host starts its real time and its sound afresh.
  bool passes_silently(const services::Machine& machine, bool& landed);
  // Whether the run is silent now (at a rest, which belongs to the moment
  // of the poll before it).
  bool silent() const { return silent_until_.has_value(); }
  // The silence ends here, short of its target (a replay taken over).
  void stop_running_silently() { silent_until_.reset(); }
  // What a replay's host does, at a pace point, with what the person asked
  // for since the last one (both are then cleared): a take-over starts the
  // run again to land where the replay stands (RunAgainTo, recording from
  // the start); a seek behind `place` starts it again to land there; a seek
  // ahead runs silently to it; a seek to where it stands does nothing.
  //
  // With checkpoints (resume_seeks_from), a seek starts again from the last
  // checkpoint before its target when that is nearer than where the replay
  // stands: a RunAgainTo whose `from` names it, back or ahead. Never past
  // the furthest call the trace holds, never while a recording is being
  // made (T), never with a trace of every rerun.
  void act_on_seek(const hosts::common::ReplayPlace& place,
                   std::optional<hosts::common::SeekTarget>& seek_asked, bool& take_over_asked);

  // The replay's checkpoints, which must outlive the run.
  void resume_seeks_from(const hosts::common::ReplayIndex& index) { index_ = &index; }
  // A replay that opens at `target` (--from ROUND): the run passes silently
  // up to it, starting from the last checkpoint before it where act_on_seek
  // would (after resume_seeks_from, and after hold_recording when the run
  // records). Returns that checkpoint, where the host's script player is to
  // be resumed before play(), or null: the run starts at the beginning.
  const hosts::common::ReplayCheckpoint* open_at(const hosts::common::SeekTarget& target) {
    run_silently_to(target);
    opens_from_ = checkpoint_for(target);
    return opens_from_;
  }

  // -- the whole run ----------------------------------------------------
  // Runs the program on a fresh machine hosted by `host` until it ends,
  // then ends the recording, finishes the trace, ends the players and says
  // goodbye to the peer. What the host does last (lingering on the last
  // screen) is up to the host, after this and after the run's files are
  // closed.
  //
  // A host may throw hosts::common::RunAgainTo out of the game (a replay
  // seeking back): the program then starts again from the beginning on a
  // fresh machine and state, `again` being called first (a new script
  // player, the host told where to land), or from the checkpoint the
  // RunAgainTo names (the machine and state restored, and `again` resumes
  // its script player there). The game is deterministic, so the run makes
  // the same calls again: the trace hears each call once.
  hosts::common::RunEnd play(
      services::Host& host,
      const std::function<void(const hosts::common::RunAgainTo&)>& again = {});
  // The machine of the last play (its final display, its moments); only
  // after play().
  const services::Machine& machine() const { return *machine_; }

 private:
  RunSettings settings_;
  game::GameState state_;
  std::optional<hosts::common::TraceWriter> trace_;
  std::optional<hosts::common::CallsOnce> trace_once_;
  // The checkpoint a run may start again from, if it may: see act_on_seek.
  const hosts::common::ReplayCheckpoint* checkpoint_for(
      const hosts::common::SeekTarget& target) const;

  std::optional<hosts::common::SeekTarget> silent_until_;
  const hosts::common::ReplayIndex* index_ = nullptr;
  const hosts::common::ReplayCheckpoint* opens_from_ = nullptr;
  std::optional<hosts::common::ScriptRecorder> recorder_;
  std::optional<hosts::common::RecordsOnce> records_once_;
  std::optional<services::Machine> machine_;
  std::optional<keys::TypeAhead> type_ahead_;
  const services::Machine* type_ahead_machine_ = nullptr;
  std::vector<keys::KeySource*> host_sources_;
  std::vector<std::unique_ptr<keys::KeySource>> players_;
  std::vector<std::function<void()>> when_over_;
  std::unique_ptr<Peer> peer_;
  keys::KeyGate* gate_ = nullptr;
  keys::KeySink* typist_sink_ = nullptr;
  std::string players_title_;
  bool players_held_ = false;
  std::string held_title_;
  bool attract_mode_ = false;
  std::function<std::string()> trouble_;
};

}  // namespace run
