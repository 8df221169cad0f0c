// The display operations whose cost a player could notice: the frame fill of
// every arena, the largest crash ring and a full row of text. Timed on the
// Display itself, the drawing rules without the machine's range checks and
// trace, which game_bench.cpp covers through the real calls.
#include <benchmark/benchmark.h>

#include <string_view>

#include "bench_hosts.hpp"
#include "game/arena.hpp"
#include "game/game_state.hpp"
#include "services/call_trace.hpp"
#include "services/display.hpp"
#include "services/machine.hpp"

namespace bench {
namespace {

// Keeps a copy of the display as it stands when the game asks for the frame
// fill, so the benchmark fills exactly the picture the first round does.
class FrameFillCatcher : public services::CallObserver {
 public:
  void watch(const services::Machine& machine) { machine_ = &machine; }
  void record(const services::TraceRecord& call) override {
    if (call.op == "flood_fill" && !caught_) {
      before_fill_ = machine_->display();
      caught_ = true;
    }
  }
  const services::Display& before_fill() const { return before_fill_; }
  bool caught() const { return caught_; }

 private:
  const services::Machine* machine_ = nullptr;
  services::Display before_fill_;
  bool caught_ = false;
};

void BM_FrameFloodFill(benchmark::State& state) {
  PromptAnsweringHost host;
  FrameFillCatcher catcher;
  services::Machine pc(host, &catcher);
  catcher.watch(pc);
  game::GameState game_state;
  game::round_start(pc, game_state);
  if (!catcher.caught()) {
    state.SkipWithError("round_start made no flood_fill");
    return;
  }

  services::Display display = catcher.before_fill();
  for (auto _ : state) {
    // Restoring the unfilled arena is not part of the fill.
    state.PauseTiming();
    display = catcher.before_fill();
    state.ResumeTiming();
    display.flood_fill(0, 0, 3);
    benchmark::DoNotOptimize(display.pixel(0, 0));
  }
}
BENCHMARK(BM_FrameFloodFill);

void BM_DrawCircleRadius20(benchmark::State& state) {
  services::Display display;
  display.set_graphics_screen();
  int colour = 1;
  for (auto _ : state) {
    display.draw_circle(160, 100, 20, colour);
    colour = 3 - colour;  // 1, 2, 1, ...: every ring really changes pixels
    benchmark::DoNotOptimize(display.pixel(180, 100));
  }
}
BENCHMARK(BM_DrawCircleRadius20);

// The arena's title bar: 40 characters, the widest row the game writes.
constexpr std::string_view kTitleBar = "          VOXA  ZEPRA  CYCLES           ";

// Argument 0: the graphics screen (glyphs drawn into the picture);
// argument 1: the 40-column text screen (cells only).
void BM_WriteTextRow40(benchmark::State& state) {
  services::Display display;
  if (state.range(0) == 0) {
    display.set_graphics_screen();
  } else {
    display.set_text_screen();
    display.set_text_width(40);
  }
  for (auto _ : state) {
    display.move_cursor(1, 1);
    display.print_text(kTitleBar, false);
    benchmark::DoNotOptimize(display.cursor_row());
  }
  state.SetLabel(state.range(0) == 0 ? "graphics screen" : "40-column text screen");
}
BENCHMARK(BM_WriteTextRow40)->Arg(0)->Arg(1);

}  // namespace
}  // namespace bench
