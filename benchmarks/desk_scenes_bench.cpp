// One frame of each desk scene drawn through its canvas widget: the lens in
// its window (43 × 19) and as the home card's backdrop (120 × 44), the
// overview's orbit, the signal strip and the live signal stream. Reports
// the time and the allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "counting_allocator.hpp"
#include "desk/state.hpp"
#include "desk/ui/palette.hpp"
#include "desk/ui/scenes.hpp"
#include "vantok/test_support/frame_fixture.hpp"

using namespace vantok;
using namespace vantok::playground::desk;

namespace {

DeskApp moving_state() {
  DeskApp app = desk_demo_data();
  app.clock = 12.5;
  app.ripple_age = 0.6;
  app.orbit_pointer = std::pair(0.3, 0.7);
  app.desk.scene_time = 12.5;
  app.desk.ripple_at = 11.9;  // a ripple on screen
  app.desk.morph = 0.4;
  app.desk.pointer = std::pair(0.6, 0.4);
  return app;
}

template <class Make>
void draw_frames(benchmark::State& state, std::uint16_t width, std::uint16_t height, Make make) {
  const DeskApp app = moving_state();
  const DeskPalette palette = desk_palette(0);
  test_support::Frame frame(width, height);
  const auto widget = make(app, palette);
  frame.draw(widget);  // warm the frame's tables
  const bench::AllocationCount before = bench::allocations_so_far();
  for (auto _ : state) frame.draw(widget);
  const bench::AllocationCount after = bench::allocations_so_far();
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(after.allocations - before.allocations) / frames;
  state.counters["bytes/frame"] = static_cast<double>(after.bytes - before.bytes) / frames;
}

void BM_LensWindow(benchmark::State& state) {
  draw_frames(state, 43, 19, [](const DeskApp& a, const DeskPalette& p) { return lens_canvas(a, p, false); });
}
BENCHMARK(BM_LensWindow);

void BM_LensBackdrop(benchmark::State& state) {
  draw_frames(state, 120, 44, [](const DeskApp& a, const DeskPalette& p) { return lens_canvas(a, p, true); });
}
BENCHMARK(BM_LensBackdrop);

void BM_Orbit(benchmark::State& state) {
  draw_frames(state, 70, 9, [](const DeskApp& a, const DeskPalette& p) { return orbit_canvas(a, p); });
}
BENCHMARK(BM_Orbit);

void BM_SignalStrip(benchmark::State& state) {
  draw_frames(state, 70, 7, [](const DeskApp& a, const DeskPalette& p) {
    return tui::WorldCanvas(SignalDraw{signal_values(a.clock, p)}).size(scene_size());
  });
}
BENCHMARK(BM_SignalStrip);

void BM_LiveSignal(benchmark::State& state) {
  draw_frames(state, 38, 14, [](const DeskApp& a, const DeskPalette& p) {
    return tui::WorldCanvas(LiveSignalDraw{signal_values(a.desk.scene_time, p)}).size(scene_size());
  });
}
BENCHMARK(BM_LiveSignal);

}  // namespace

BENCHMARK_MAIN();
