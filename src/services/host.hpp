// The one small interface through which the emulated PC reaches a person or a
// test. The services call it at the few points where the game could notice
// the outside world; the host shows the picture, hands over keystrokes, plays
// the speaker's timeline and keeps pace with real time. The services never
// sleep, read real time or touch files: that is the host's job alone.
#pragma once

namespace services {

class Machine;

// Why the services are asking the host to keep pace.
enum class PacePoint {
  KeyPoll,  // just before poll_key looks at the keyboard
  Pause,    // after idle_pause moved the clock on
  Tone,     // after play_tone started a tone (or while it waits for one)
  Drawing,  // after a drawing that costs perceptible time (draw_circle)
};

class Host {
 public:
  virtual ~Host() = default;

  // Catch up with the machine's emulated clock (a window host sleeps until
  // real time reaches it), show the picture if it changed, pass on keystrokes
  // that arrived (machine.type_key, machine.press_break). May throw
  // ProgramEnd (HostStopped) to end the run, e.g. when the window closes.
  virtual void keep_pace(Machine& machine, PacePoint point) = 0;

  // The game is waiting for a key and the last poll found none. A window host
  // sleeps here until something happens (a key, a close, a blink); a headless
  // host may end the run when its script has nothing more to type.
  virtual void wait_for_input(Machine& machine) = 0;

  // The run has ended (normally, by break, or by a service error) with the
  // display in its final state. Called once a run by the host's own run
  // code, after the machine has stopped; the machine never calls it.
  virtual void program_ended(const Machine& machine) = 0;
};

// A host that does nothing: no pace, no keys, no picture. For unit tests.
class NullHost : public Host {
 public:
  void keep_pace(Machine&, PacePoint) override {}
  void wait_for_input(Machine&) override {}
  void program_ended(const Machine&) override {}
};

}  // namespace services
