// The run: its state, machine, type-ahead, recorder and sources in order.
#include "run/run.hpp"

#include <utility>

namespace run {

// Carries a program from its start to its end, starting it again whenever a seek or take-over
// throws RunAgainTo. play() builds the machine and loops over the starts; during each, the host
// calls back in to announce a call, let the sources type, or act on a seek. Keys from the sources
// here meet in one type-ahead per machine, where the recorder listens. The trace and recording
// wrappers live across restarts, so they must be told of each one before the new machine makes
// calls.
Run::Run(RunSettings settings) : settings_(std::move(settings)) {
  if (settings_.trace != nullptr) {
    trace_.emplace(*settings_.trace);
    if (!settings_.trace_every_rerun) trace_once_.emplace(*trace_);
  }
  if (settings_.recording != nullptr) {
    recorder_.emplace(*settings_.recording, settings_.recording_header);
    records_once_.emplace(*recorder_);
  }
}

Run::~Run() = default;

// While players are held the title is put aside, so players_title() stays empty until
// players_join().
void Run::describe_players(std::string title, bool attract_mode,
                           std::function<std::string()> trouble) {
  (players_held_ ? held_title_ : players_title_) = std::move(title);
  attract_mode_ = attract_mode;
  trouble_ = std::move(trouble);
}

void Run::go_online(std::unique_ptr<Peer> peer) {
  peer_ = std::move(peer);
  // Only references into the peer are kept, so `peer_` must own it first.
  hold_at(peer_->gate(), peer_->sink());
}

bool Run::passes_silently(const services::Machine& machine, bool& landed) {
  landed = false;
  if (!silent_until_) return false;
  // With a target at moment 500, a call at 499 passes silently; the one that reaches 500 returns
  // false with `landed` true, and later ones return false with `landed` false.
  if (!silent_until_->reached({machine.moments(), machine.polls(), machine.now_ns()})) return true;
  silent_until_.reset();
  landed = true;
  return false;
}

void Run::call_began(const keys::HostMoment& now) {
  if (records_once_) records_once_->host_called(now);
  if (peer_) {
    if (const std::optional<hosts::common::SeekTarget> target = peer_->catch_up()) {
      run_silently_to(*target);
    }
  }
}

keys::TypeAhead& Run::type_ahead(services::Machine& machine) {
  if (!type_ahead_ || type_ahead_machine_ != &machine) {
    type_ahead_.emplace(machine);
    // A new type-ahead has to be given its listener again; null means nothing is recorded.
    type_ahead_->listen(records_once_ ? &*records_once_ : nullptr);
    type_ahead_machine_ = &machine;
  }
  return *type_ahead_;
}

keys::KeySink& Run::typist_sink(services::Machine& machine) {
  if (typist_sink_ != nullptr) return *typist_sink_;
  return type_ahead(machine);
}

void Run::sources_type(const keys::HostMoment& now, services::Machine& machine) {
  keys::TypeAhead& keys_in = type_ahead(machine);
  for (keys::KeySource* source : host_sources_) source->at_moment(now, machine, keys_in);
  if (!players_held_) {
    for (const std::unique_ptr<keys::KeySource>& player : players_) {
      player->at_moment(now, machine, keys_in);
    }
  }
  if (peer_) peer_->source().at_moment(now, machine, keys_in);
}

hosts::common::RunEnd Run::play(
    services::Host& host, const std::function<void(const hosts::common::RunAgainTo&)>& again) {
  std::optional<hosts::common::RunEnd> ended;
  const hosts::common::ReplayCheckpoint* from = opens_from_;
  for (bool first = true; !ended; first = false) {
    if (!first || from != nullptr) {
      // A first start from the beginning skips this and keeps `state_` as the host left it; every
      // other start overwrites it in place, so references from state() stay valid.
      state_ = from != nullptr ? from->state : game::GameState{};
      if (trace_once_) trace_once_->run_started_again(from != nullptr ? from->machine.calls : 0);
      if (records_once_) records_once_->run_started_again();
    }
    // The new machine is built in the same storage, so its address alone would not show
    // type_ahead() that the old one is gone.
    type_ahead_.reset();
    type_ahead_machine_ = nullptr;
    services::CallObserver* observer = nullptr;
    if (trace_once_) {
      observer = &*trace_once_;
    } else if (trace_) {
      observer = &*trace_;
    }
    machine_.emplace(host, observer);
    if (from != nullptr) machine_->restore(from->machine);
    const Program program = from != nullptr ? settings_.resume : settings_.program;
    try {
      ended = hosts::common::run_to_end([&] { program(*machine_, state_); });
    } catch (const hosts::common::RunAgainTo& target) {
      // Without `again` the exception leaves play() before the closing steps below.
      if (!again) throw;
      again(target);
      // Null here sends the next start back to the beginning.
      from = target.from;
    }
  }
  const hosts::common::RunEnd& end = *ended;
  services::Machine& machine = *machine_;
  // Ended here, so that a run in memory (a test, a source's own checks)
  // has the whole recording when this returns.
  if (recorder_) {
    hosts::common::end_recording(
        *recorder_, end.end.reason == services::ProgramEnd::Reason::HostStopped, machine.moments());
  }
  if (trace_) trace_->finish();
  // The peer is still connected while these run; its goodbye comes last.
  for (const std::function<void()>& done : when_over_) done();
  if (peer_) peer_->finish();
  return end;
}

void Run::act_on_seek(const hosts::common::ReplayPlace& place,
                      std::optional<hosts::common::SeekTarget>& seek_asked, bool& take_over_asked) {
  if (take_over_asked) {
    // Both requests are cleared before the throw, or the restarted run would act on them again. A
    // take-over wins over a seek asked for at the same time.
    take_over_asked = false;
    seek_asked.reset();
    throw hosts::common::RunAgainTo{hosts::common::SeekTarget::at_moment(place.moment), true};
  }
  if (!seek_asked) return;
  const hosts::common::SeekTarget target = *seek_asked;
  seek_asked.reset();
  const hosts::common::ReplayCheckpoint* from = checkpoint_for(target);
  // A null `from` still works here: the run starts from the beginning and passes silently to the
  // target.
  if (target.behind(place)) throw hosts::common::RunAgainTo{target, false, from};
  if (target.reached(place)) return;
  // Ahead: from a checkpoint past where the replay stands, else on from here.
  if (from != nullptr && from->place.moment > place.moment) {
    // Standing at 500 with a target of 900, a checkpoint at 800 is worth a restart; one at 300 is
    // not, and the run goes on silently from 500.
    throw hosts::common::RunAgainTo{target, false, from};
  }
  run_silently_to(target);
}

const hosts::common::ReplayCheckpoint* Run::checkpoint_for(
    const hosts::common::SeekTarget& target) const {
  if (index_ == nullptr || settings_.resume == nullptr) return nullptr;
  // Every rerun traced: a run from a checkpoint would leave its start out.
  if (trace_ && !trace_once_) return nullptr;
  // A take-over's recording hears the run from its first call.
  if (records_once_ && !records_once_->held()) return nullptr;
  const hosts::common::ReplayCheckpoint* from = hosts::common::checkpoint_for(*index_, target);
  // A call past the furthest the trace holds would never be traced.
  if (from != nullptr && trace_once_ && from->machine.calls > trace_once_->calls_passed_on()) {
    // With 1000 calls passed on, a checkpoint at 1200 calls is refused, while one at 1000 is
    // allowed.
    return nullptr;
  }
  return from;
}

}  // namespace run
