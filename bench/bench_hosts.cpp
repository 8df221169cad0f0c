// The benchmark hosts.
#include "bench_hosts.hpp"

namespace bench {

void PromptAnsweringHost::wait_for_input(services::Machine& machine) {
  machine.type_key(services::Keystroke::character(13));
}

}  // namespace bench
