// The headless host: plays a key script into the machine instead of a
// keyboard, never sleeps and shows nothing. At every pace point it runs the
// script's commands from where it stopped until one that has to wait:
//
//   key K / key Break  type the keystroke (or press break) at once
//   wait N             go on once N more key polls have been made
//   wait N moments     go on at the N-th moment (pace point) from now
//   idle               go on when the game next waits for a key and finds none
//   shot F / dump F    write the screen (PNG) or display state (JSON) now
//
// When the script has run out and the game waits for a key, the run ends
// (ProgramEnd, HostStopped, status 0). A shot or dump that cannot be written
// ends it with status 2 and a message naming the script line.
//
// Knows the machine only through the Host interface and its public state;
// writes files only through the OutputSink it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace hosts::headless {

// Exit status of a run stopped because an output could not be written.
inline constexpr int kOutputFailureStatus = 2;

class HeadlessHost : public services::Host {
 public:
  // Both must outlive the host.
  HeadlessHost(const common::Script& script, common::OutputSink& outputs);

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  void program_ended(const services::Machine& machine) override;

  // How many of the script's commands have run (a wait or idle counts once
  // it has been passed).
  std::size_t commands_done() const { return next_; }

 private:
  // Runs commands until one must wait. `polls_done` counts the polls that
  // have already looked at the keyboard; `game_at_rest` is true inside a
  // wait for a key that has just found nothing.
  void run_commands(services::Machine& machine, std::uint64_t polls_done, bool game_at_rest);
  void write_output(const common::ScriptCommand& command, const services::Machine& machine);

  const common::Script& script_;
  common::OutputSink& outputs_;
  std::size_t next_ = 0;
  // While a `wait` is being served: the poll count at which it is over.
  std::optional<std::uint64_t> wait_until_polls_;
  // While a `wait N moments` is being served: the moment at which it is over.
  std::optional<std::uint64_t> wait_until_moment_;
};

}  // namespace hosts::headless
