// Plays a key script into the machine: the one reading of the script
// language that the headless host and the window's --replay share, so a
// script means the same thing in both. The host tells the player where the
// machine stands each time the machine calls it; the player runs the
// commands from where it stopped until one that has to wait:
//
//   key K / key Break  type the keystroke (or press break) at once
//   wait N             go on once N more key polls have looked at the keyboard
//   wait N moments     go on at the N-th moment (pace point) from now
//   idle               go on when the game next waits for a key and finds none,
//                      at a poll after the last key the script typed
//   shot F / dump F    write the screen (PNG) or display state (JSON) now
//   end                stop the run here (ProgramEnd, HostStopped, status 0)
//
// A shot or dump that cannot be written stops the run with status 2 and a
// message naming the script line.
//
// Knows the machine only through its public state and the keys it types
// (a key source, see keys/key_source.hpp);
// writes files only through the OutputSink it is given; never sleeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "keys/host_moment.hpp"
#include "keys/key_source.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace hosts::common {

// The moments a script command can wait for (see keys/host_moment.hpp).
using HostMoment = keys::HostMoment;

class ScriptPlayer final : public keys::KeySource {
 public:
  // Both must outlive the player.
  ScriptPlayer(const Script& script, OutputSink& outputs);

  // Runs the commands that are due at `now`, in order, until one has to wait
  // or the script has run out, typing its keys into `sink`. Throws
  // services::ProgramEnd at `end` and when an output cannot be written.
  void at_moment(const HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override;
  // The same, typing straight into the machine's type-ahead.
  void play(services::Machine& machine, const HostMoment& now);

  // Every command has run.
  bool finished() const { return next_ >= script_.commands.size(); }
  // How many of the commands have run (a wait or idle counts once passed).
  std::size_t commands_done() const { return next_; }

  // Where the player stands in its script, to go on from there later with a
  // player of the same script (a replay resumed at a checkpoint).
  struct Position {
    std::size_t next = 0;
    std::optional<std::uint64_t> wait_until_polls;
    std::optional<std::uint64_t> wait_until_moment;
    std::optional<std::uint64_t> rest_spent_at_polls;
  };
  Position position() const {
    return {next_, wait_until_polls_, wait_until_moment_, rest_spent_at_polls_};
  }
  void resume_at(const Position& position) {
    next_ = position.next;
    wait_until_polls_ = position.wait_until_polls;
    wait_until_moment_ = position.wait_until_moment;
    rest_spent_at_polls_ = position.rest_spent_at_polls;
  }

 private:
  // Whether `now` is a rest that may answer an `idle`.
  bool rest_answers_idle(const HostMoment& now) const;
  void write_output(const ScriptCommand& command, const services::Machine& machine);

  const Script& script_;
  OutputSink& outputs_;
  std::size_t next_ = 0;
  // While a `wait` is being served: the poll count at which it is over.
  std::optional<std::uint64_t> wait_until_polls_;
  // While a `wait N moments` is being served: the moment at which it is over.
  std::optional<std::uint64_t> wait_until_moment_;
  // The polls done when the script last typed a key (or the break key) or
  // an idle was answered: an idle needs a rest after a later poll.
  std::optional<std::uint64_t> rest_spent_at_polls_;
};

}  // namespace hosts::common
