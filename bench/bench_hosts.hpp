// Hosts for the benchmarks: they never sleep, show nothing and type the one
// key that ends a wait, so what is timed is the game and the services alone.
// No files, no real time.
#pragma once

#include "services/host.hpp"
#include "services/machine.hpp"

namespace bench {

// Types Enter whenever the game waits for a key and finds none: a start
// prompt passes after one empty poll. No key is ever typed in play.
class PromptAnsweringHost : public services::Host {
 public:
  void keep_pace(services::Machine&, services::PacePoint) override {}
  void wait_for_input(services::Machine& machine) override;
  void program_ended(const services::Machine&) override {}
};

}  // namespace bench
