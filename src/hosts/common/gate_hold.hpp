// Holding a real-time host's call at the run's gate (online: until both
// sides' keys for it are known), written once for the window and the page.
// The gate is asked; while it stays shut, the host's own waiting call
// serves the host (its keys, its menu, the page's requests) and the gate
// until either has news; a ProgramEnd from the gate (the peer gone, the
// person cancelled) goes on marked as the host's stop; and a call that was
// held goes on with the pace anchored afresh, since the game stood still
// meanwhile: the steps that follow keep their pace instead of racing to
// catch up.
//
// A template, not a std::function, so that the page's build (whose waits
// unwind the stack through it, and not through the standard library) can
// use it too.
//
// While held, a host rests as the window does: in its own sleep, which its
// events and the gate's news both end, never past the gate's next due
// moment, and then the gate takes what came without waiting on. Resting in
// the gate's serve() instead would let the gate's link rest on after a
// key (the link sees no news in it) until the gate's own moment came.
#pragma once

#include <algorithm>
#include <chrono>

#include "hosts/common/real_time_pacer.hpp"
#include "keys/host_moment.hpp"
#include "keys/key_gate.hpp"
#include "services/machine.hpp"
#include "services/service_error.hpp"

namespace hosts::common {

// `wait_for_news()`: the host's waiting call, returning once the host or
// the gate has news (it may throw ProgramEnd itself: a stop asked for
// meanwhile). `real_now()`: the host's clock. `stopped_by_host` is set
// before a ProgramEnd from the gate goes on. Returns whether the call was
// held.
template <typename WaitForNews, typename RealNow>
bool hold_at_gate(keys::KeyGate& gate, const keys::HostMoment& now,
                  const services::Machine& machine, RealTimePacer& pacer, bool& stopped_by_host,
                  WaitForNews&& wait_for_news, RealNow&& real_now) {
  bool held = false;
  for (;;) {
    bool open = false;
    try {
      open = gate.open(now, machine, keys::LocalTyping::Maybe);
    } catch (const services::ProgramEnd&) {
      stopped_by_host = true;
      throw;
    }
    if (open) break;
    held = true;
    wait_for_news();
  }
  if (held) pacer.anchor(machine.now_ns(), real_now());
  return held;
}

// One rest of a held host: `sleep(ns)` (the host's sleep, ended early by
// the host's events and the gate's news) for at most `longest_ns` and no
// later than the gate wants serving, then the gate served without a wait.
// Returns whether the gate had news.
template <typename Sleep>
bool rest_at_gate(keys::KeyGate& gate, RealNs longest_ns, Sleep&& sleep) {
  const auto within = std::chrono::duration_cast<std::chrono::nanoseconds>(gate.serve_within());
  sleep(std::clamp<RealNs>(within.count(), 0, std::max<RealNs>(0, longest_ns)));
  return gate.serve(std::chrono::nanoseconds(0));
}

}  // namespace hosts::common
