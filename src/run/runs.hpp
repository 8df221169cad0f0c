// Runs one after another on one host: a menu (the window's, the page's)
// chooses a new way to play, the run playing ends, and a fresh run starts
// the new way. Written once here, so that every host restarts the same way:
//
//   1. start(way): the host's part of the run for that way (its outputs,
//      its host object, what it checks first);
//   2. a new Run from that part's settings(), set up by set_up(run) (the
//      host's sources, players, peer);
//   3. run.play(host), with again() when a replay seeks back;
//   4. close(run, end): the run's files put in place, its end said; its
//      exit status;
//   5. next(run, end): the host lingers on the last screen and says what to
//      play next, or nothing to stop;
//   6. the Run and then the host's part are destroyed (the peer has said
//      goodbye, the players have ended, the files are closed) before the
//      next way is started.
//
// Nothing of one run reaches the next: the state, the machine, the
// type-ahead, the recorder, the trace and the sources are all the new
// Run's, so a run started from the menu is exactly what a fresh start of
// that way would be. What does carry over (the window, the menu's
// settings) is the host's, outside the runs.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "hosts/common/replay_seek.hpp"
#include "hosts/common/run_end.hpp"
#include "run/run.hpp"
#include "services/exit_status.hpp"
#include "services/host.hpp"

namespace run {

// A host's part in one run, for one way to play. It holds what the run
// writes to and the host that shows it, so both outlive the Run.
template <typename Way>
class OneRun {
 public:
  virtual ~OneRun() = default;
  // What the run writes (the trace, the recording); asked once, before the
  // Run is made.
  virtual RunSettings settings() = 0;
  // Sets the fresh run up (the host's sources, the players, the peer) and
  // returns the host that plays it. May throw, which stops the runs (a bot
  // that cannot start): the exception reaches play_runs' caller.
  virtual services::Host& set_up(Run& run) = 0;
  // A replay seeking back (Run::play's `again`): a new script player, where
  // to land. A host that never throws RunAgainTo keeps this.
  virtual void again(Run& run, const hosts::common::RunAgainTo& target) {
    static_cast<void>(run);
    throw target;
  }
  // After play, the recording and the trace ended: closes the run's files,
  // says its end; returns its exit status.
  virtual int close(Run& run, const hosts::common::RunEnd& end) = 0;
  // Last: the host's end of the run (lingering on the last screen of
  // run.machine()), and the way to play next, or nothing to stop.
  virtual std::optional<Way> next(Run& run, const hosts::common::RunEnd& end) = 0;
};

// Plays `first`, then each way the run before names, each as a fresh Run
// with the part `start(way)` makes for it (a std::unique_ptr<OneRun<Way>>);
// returns the last run's exit status. `start` is any callable, not a
// std::function, which keeps the page's build small.
template <typename Way, typename Start>
int play_runs(Way first, Start&& start) {
  std::optional<Way> way(std::move(first));
  int status = services::kExitSuccess;
  while (way) {
    std::optional<Way> next_way;
    {
      const std::unique_ptr<OneRun<Way>> part = start(static_cast<const Way&>(*way));
      Run run(part->settings());
      services::Host& host = part->set_up(run);
      const hosts::common::RunEnd end = run.play(
          host, [&](const hosts::common::RunAgainTo& target) { part->again(run, target); });
      status = part->close(run, end);
      next_way = part->next(run, end);
    }
    way = std::move(next_way);
  }
  return status;
}

}  // namespace run
