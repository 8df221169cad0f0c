// The headless host: plays a key script into the machine instead of a
// keyboard, never sleeps and shows nothing. At every pace point and every
// rest it lets the script player (hosts/common/script_player.hpp) run the
// commands that are due, so a script means here exactly what it means in a
// window replay.
//
// The run (run/run.hpp) may have other key sources (the computer player, a
// bot, the peer); they are asked after the script at the same calls, and
// their keys go into the same type-ahead. The run's recorder hears every
// key, whoever typed it.
//
// With a gate (keys/key_gate.hpp, the online session) the script's keys go
// to the gate's sink instead of the type-ahead, every call waits until the
// gate opens, and the gate, not the script, decides where a rest ends.
//
// When the script has run out, the game waits for a key and no source typed
// one at that rest, the run ends
// (ProgramEnd, HostStopped, status 0); so does an `end` command. A shot or
// dump that cannot be written ends it with status 2 and a message naming
// the script line.
//
// Knows the machine only through the Host interface and its public state;
// writes files only through the OutputSink it is given.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_player.hpp"
#include "keys/host_moment.hpp"
#include "run/run.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace hosts::headless {

class HeadlessHost : public services::Host {
 public:
  // All three must outlive the host. The run gives the other sources, the
  // recorder and the gate.
  HeadlessHost(const common::Script& script, common::OutputSink& outputs, run::Run& run);

  // The longest the host rests while the gate holds a call.
  static constexpr std::chrono::milliseconds kLongestHeldRest{100};

  // While the gate holds a call, `look` is asked between its rests (it may
  // throw services::ProgramEnd to end the run, as a stop signal does). It
  // must outlive the host.
  void look_while_held(const std::function<void()>& look) { look_while_held_ = &look; }

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  void program_ended(const services::Machine& machine) override;

  // How many of the script's commands have run (a wait or idle counts once
  // it has been passed).
  std::size_t commands_done() const { return player_.commands_done(); }

 private:
  // The script types, the gate opens, then every other source types.
  void serve_sources(services::Machine& machine, const keys::HostMoment& now);

  common::ScriptPlayer player_;
  run::Run& run_;
  const std::function<void()>* look_while_held_ = nullptr;
};

}  // namespace hosts::headless
