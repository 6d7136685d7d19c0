// One launcher frame as the event loop makes it: the app's update, its draw
// and the renderer's bytes, at 100 × 30 and 200 × 26 for every card with
// the tour off, and during a selection transition. Counters: the 95th
// percentile as a share of the 1/30 s frame and the bytes per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "launcher/launcher_app.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/renderer.hpp"

namespace {

using namespace vantok::playground::launcher;
using Clock = std::chrono::steady_clock;

constexpr double kFramePeriod = 1.0 / 30.0;

void frames(benchmark::State& state, std::uint16_t width, std::uint16_t height, int card, bool transition) {
  LauncherApp app(1, ScenePreviews::create());
  app.tour_on = false;
  app.selected = static_cast<std::uint8_t>(card);
  std::string bytes;
  auto renderer = vantok::render::RenderBuilder().size(width, height).build_render(
      std::move(app), vantok::render::TerminalWriter(bytes));
  LauncherApp& a = renderer.content();
  std::vector<double> seconds;
  std::size_t written = 0;
  std::size_t count = 0;
  for (auto _ : state) {
    if (transition && !a.transition.running()) {
      a.transition = SelectionTransition{0.0f, a.selected, static_cast<std::uint8_t>((a.selected + 1) % kKindCount)};
      a.selected = a.transition.to;
    }
    const auto start = Clock::now();
    a.advance(kFramePeriod);
    if (!renderer.render()) state.SkipWithError("render failed");
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    // The first frame fills the screen; the rest are differences.
    if (count++ > 0) written += bytes.size();
    bytes.clear();
  }
  std::sort(seconds.begin(), seconds.end());
  const double p95 = seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)];
  state.counters["p95_of_frame"] = p95 / kFramePeriod;
  state.counters["bytes_per_frame"] = count > 1 ? static_cast<double>(written) / static_cast<double>(count - 1) : 0.0;
}

void BM_LauncherFrame(benchmark::State& state) {
  frames(state, static_cast<std::uint16_t>(state.range(0)), static_cast<std::uint16_t>(state.range(1)),
         static_cast<int>(state.range(2)), false);
}
BENCHMARK(BM_LauncherFrame)
    ->ArgsProduct({{100}, {30}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->ArgsProduct({{200}, {26}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->ArgNames({"w", "h", "card"})
    ->Unit(benchmark::kMicrosecond);

void BM_LauncherTransitionFrame(benchmark::State& state) {
  frames(state, static_cast<std::uint16_t>(state.range(0)), static_cast<std::uint16_t>(state.range(1)), 0, true);
}
BENCHMARK(BM_LauncherTransitionFrame)->Args({100, 30})->Args({200, 26})->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
