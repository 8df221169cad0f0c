// The headless host: plays a key script into the machine instead of a
// keyboard, never sleeps and shows nothing. At every pace point and every
// rest it lets the script player (hosts/common/script_player.hpp) run the
// commands that are due, so a script means here exactly what it means in a
// window replay.
//
// When the script has run out and the game waits for a key, the run ends
// (ProgramEnd, HostStopped, status 0); so does an `end` command. A shot or
// dump that cannot be written ends it with status 2 and a message naming
// the script line.
//
// Knows the machine only through the Host interface and its public state;
// writes files only through the OutputSink it is given.
#pragma once

#include <cstddef>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_player.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace hosts::headless {

// Exit status of a run stopped because an output could not be written.
inline constexpr int kOutputFailureStatus = common::kOutputFailureStatus;

class HeadlessHost : public services::Host {
 public:
  // Both must outlive the host.
  HeadlessHost(const common::Script& script, common::OutputSink& outputs);

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  void program_ended(const services::Machine& machine) override;

  // How many of the script's commands have run (a wait or idle counts once
  // it has been passed).
  std::size_t commands_done() const { return player_.commands_done(); }

 private:
  common::ScriptPlayer player_;
};

}  // namespace hosts::headless
