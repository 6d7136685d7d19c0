// Cost of one `HudOverlay::tick` over an 80 x 24 terminal:
//   TickIdle        nothing due: the runtime steps without work, nothing is written;
//   TickUnchanged   the 250 ms interval is due: the runtime redraws the same
//                   frame, one cell-by-cell comparison, nothing is written;
//   TickFullWrite   the box was invalidated: all 46 x 16 cells are written.
// Each reports the bytes written and the heap allocations per tick.

#include <string>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"

#include "hud/overlay.hpp"

namespace {

using namespace vantok;
using namespace vantok::playground::hud;

struct Rig {
  tui::ManualClock clock;
  HudOverlay hud;
  overlay::OverlayFrame frame;
  std::string out;

  Rig() : hud(build_hud_runtime(HudState("/", HudTab::Files, {}), render::make_channel<std::string>().first, "/bin/sh", clock),
              HudAnchor::TopRight) {
    frame.cols = 80;
    frame.rows = 24;
    (void)hud.tick(frame, out);
  }
};

template <class Before>
void run(benchmark::State& state, Before before) {
  Rig rig;
  std::size_t bytes = 0;
  const auto allocations = bench::allocations_so_far().allocations;
  for (auto _ : state) {
    before(rig);
    rig.out.clear();
    if (!rig.hud.tick(rig.frame, rig.out)) state.SkipWithError("tick failed");
    bytes += rig.out.size();
    benchmark::DoNotOptimize(rig.out.data());
  }
  state.counters["bytes_per_tick"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["allocs_per_tick"] = benchmark::Counter(
      static_cast<double>(bench::allocations_so_far().allocations - allocations), benchmark::Counter::kAvgIterations);
}

void TickIdle(benchmark::State& state) {
  run(state, [](Rig&) {});
}
void TickUnchanged(benchmark::State& state) {
  run(state, [](Rig& rig) { rig.clock.advance(std::chrono::milliseconds(250)); });
}
void TickFullWrite(benchmark::State& state) {
  run(state, [](Rig& rig) { rig.hud.invalidate(); });
}

BENCHMARK(TickIdle);
BENCHMARK(TickUnchanged);
BENCHMARK(TickFullWrite);

}  // namespace

BENCHMARK_MAIN();
