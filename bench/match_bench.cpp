// A whole match as the headless runner plays it: title, ten rounds in which
// nobody touches a key (player 1 crashes every time), the final score, and
// the replay question, where the script runs out. Argument 1 also writes the
// call trace, into a stream that throws it away.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"
#include "hosts/headless/headless_session.hpp"

namespace bench {
namespace {

std::string no_key_match_script() {
  std::string text = "idle\nkey N\n";
  for (int round = 1; round <= 10; ++round) text += "idle\nkey Enter\n";
  return text;
}

class DiscardingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

void BM_HeadlessMatch(benchmark::State& state) {
  const hosts::common::Script script = hosts::common::parse_script(no_key_match_script(), "match");
  hosts::common::MemorySink outputs;
  DiscardingBuffer discard;
  std::ostream trace(&discard);
  const bool with_trace = state.range(0) != 0;

  long long steps = 0;
  for (auto _ : state) {
    const hosts::headless::HeadlessResult result =
        hosts::headless::run_script(script, outputs, with_trace ? &trace : nullptr);
    // Anything but the final screen means the script no longer plays a match.
    if (result.state.scores.player2 != 10 || result.exit_status != 0) {
      state.SkipWithError("the no-key script did not reach the final screen at 0 to 10");
      break;
    }
    steps += result.state.steps_played;
  }
  state.counters["steps_per_match"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
  state.SetLabel(with_trace ? "with trace" : "no trace");
}
BENCHMARK(BM_HeadlessMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
