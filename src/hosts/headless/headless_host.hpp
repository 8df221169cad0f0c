// The headless host: plays a key script into the machine instead of a
// keyboard, never sleeps and shows nothing. At every pace point and every
// rest it lets the script player (hosts/common/script_player.hpp) run the
// commands that are due, so a script means here exactly what it means in a
// window replay.
//
// Other key sources (the computer player, a bot, the peer) may be added;
// they are asked after the script at the same calls, and their keys go into
// the same type-ahead. A recorder hears every key, whoever typed it.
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

#include <cstddef>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/script_recorder.hpp"
#include "keys/key_gate.hpp"
#include "keys/key_source.hpp"
#include "services/host.hpp"
#include "services/machine.hpp"

namespace hosts::headless {

class HeadlessHost : public services::Host {
 public:
  // Both must outlive the host.
  HeadlessHost(const common::Script& script, common::OutputSink& outputs);

  // Another source of keys, asked after the script (and after the sources
  // added before it) at every call. It must outlive the host.
  void add_source(keys::KeySource& source) { sources_.push_back(&source); }
  // Tells `recorder` of every call and every key, so the run can be replayed
  // exactly with no source present. It must outlive the host.
  void record_to(common::ScriptRecorder& recorder) { recorder_ = &recorder; }
  // Holds every call until `gate` opens; the script then types into
  // `script_sink` (the gate's side of the keys). Both must outlive the host.
  void hold_at(keys::KeyGate& gate, keys::KeySink& script_sink) {
    gate_ = &gate;
    script_sink_ = &script_sink;
  }

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  void program_ended(const services::Machine& machine) override;

  // How many of the script's commands have run (a wait or idle counts once
  // it has been passed).
  std::size_t commands_done() const { return player_.commands_done(); }

 private:
  // Tells the recorder of the call, then lets every source type.
  void serve_sources(services::Machine& machine, const keys::HostMoment& now);

  common::ScriptPlayer player_;
  std::vector<keys::KeySource*> sources_;
  common::ScriptRecorder* recorder_ = nullptr;
  keys::KeyGate* gate_ = nullptr;
  keys::KeySink* script_sink_ = nullptr;
};

}  // namespace hosts::headless
