// Holding the game until its keys are known. A host that has a gate asks it
// at every pace point (once it has kept pace) and at every rest, before its
// sources type, whether the machine may go on; until the answer is yes it
// serves its window (the local keys keep arriving) and lets the gate serve
// its own work (the network). The online session is one: a poll runs only
// when both sides' keys for it are known, and a rest ends only at a poll both
// sides agree on. A host without a gate behaves as it always did.
#pragma once

#include <chrono>

#include "keys/host_moment.hpp"
#include "services/machine.hpp"

namespace keys {

// What the host knows of its own typist at a rest.
enum class LocalTyping {
  Maybe,           // a person: a key may come at any time
  AfterMorePolls,  // a script waiting for polls (or for the next rest)
  Never,           // a script that has run out
};

class KeyGate {
 public:
  virtual ~KeyGate() = default;

  // Whether the machine may go on past `now`; `typing` matters at a rest.
  // Reads the machine, never changes it. May throw services::ProgramEnd
  // (HostStopped, with its message) to end the run: the peer has gone, sent
  // nonsense, or the person cancelled.
  virtual bool open(const HostMoment& now, const services::Machine& machine,
                    LocalTyping typing) = 0;

  // Does the gate's own work for at most `longest`, sleeping in the
  // operating system meanwhile. True when something happened that may change
  // what open() says, so the host should ask again at once.
  virtual bool serve(std::chrono::nanoseconds longest) = 0;

  // For a host that rests on its own events too (a window): a file
  // descriptor that becomes readable when serve() has news to take (-1:
  // none), and how soon serve() must be called anyway for the gate's own
  // timers. Such a host waits on both and then calls serve(0).
  virtual int news_fd() const { return -1; }
  virtual std::chrono::nanoseconds serve_within() const { return std::chrono::milliseconds(4); }
};

}  // namespace keys
