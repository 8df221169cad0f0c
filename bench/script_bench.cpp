// Reading a long recording: the time to parse it, and the memory its parsed
// commands hold, per command. A recording of hours of play has millions of
// lines, and a script may be up to 64 MiB (about ten million commands), so
// each command has to stay small: the counter "held_bytes_per_command" is
// the heap the parsed script holds (commands, file names, everything)
// divided by its commands, and "text_bytes_per_command" the script text for
// comparison.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "hosts/common/script.hpp"

namespace bench {
namespace {

// A recording of a long match: a key every poll or two, now and then a
// break placed to its moment, and a shot here and there (a hand-written
// script's file names are kept beside the commands).
std::string long_recording(int blocks) {
  std::string text = "# zepra 1.0.0 recording, 2026-12-22 14:03:10\n";
  for (int i = 0; i < blocks; ++i) {
    text += "wait 1\nkey W\nwait 2\nkey 6\nwait 17\nwait 3 moments\nkey Break\n";
    if (i % 100 == 0) text += "shot shots/step-" + std::to_string(i) + ".png\n";
  }
  return text + "end\n";
}

// Bytes allocated and not freed: small blocks from the heap, and large ones
// (a long script's commands) that glibc maps one by one.
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_ParseLongRecording(benchmark::State& state) {
  const std::string text = long_recording(static_cast<int>(state.range(0)));
  std::size_t commands = 0;
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    const hosts::common::Script script = hosts::common::parse_script(text, "long.txt");
    held = heap_in_use() - before;
    commands = script.commands.size();
    benchmark::DoNotOptimize(script.commands.data());
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["held_bytes_per_command"] =
      static_cast<double>(held) / static_cast<double>(commands);
  state.counters["text_bytes_per_command"] =
      static_cast<double>(text.size()) / static_cast<double>(commands);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseLongRecording)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
