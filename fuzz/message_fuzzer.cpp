// libFuzzer target for what a peer can send, in sequence: the bytes drive a
// running lockstep pair (lockstep_pair.hpp) in which honest play and
// messages of any bytes, to the host as the joiner's, mix. A message may be
// refused, but nothing may crash or hang, a decoded message must encode
// back to its bytes, no side may place a key of its own cycle it never
// typed, and honest play alone must agree on both sides.
// scripts/fuzz-messages runs it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "fuzz/lockstep_pair.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const online::PairVerdict verdict = online::play_lockstep_pair({data, size});
  if (!verdict.broken.empty()) {
    std::fprintf(stderr, "broken: %s\n", verdict.broken.c_str());
    std::abort();
  }
  return 0;
}
