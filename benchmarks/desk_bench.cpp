// One desk tick as the event loop runs it: the clock moves 33 ms, the
// message pass hands the tick to the update and rebuilds the tree, and the
// renderer lays out, draws and writes what changed. Per page at 120 × 44 and
// 160 × 50. Counters: the mean and 95th percentile as a share of the tick,
// allocations per tick, and the bytes written per frame as a share of a full
// repaint of the same frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "counting_allocator.hpp"
#include "desk/app.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/renderer.hpp"

namespace {

using namespace vantok;
using namespace vantok::playground::desk;
using Clock = std::chrono::steady_clock;

constexpr double kTick = 0.033;
constexpr std::array<std::string_view, 5> kPages{"overview", "flows", "motion", "notes", "desk"};

// The runtime drawn by the renderer, as in the terminal run.
struct DeskContent {
  tui::RuntimeCore* core;
  render::RenderResult<render::Size> draw(render::Chunk& chunk) { return core->draw(chunk); }
};

void BM_DeskTick(benchmark::State& state) {
  const auto width = static_cast<std::uint16_t>(state.range(0));
  const auto height = static_cast<std::uint16_t>(state.range(1));
  const std::string page(kPages.at(static_cast<std::size_t>(state.range(2))));
  DeskApp app = desk_demo_data();
  app.viewport = {width, height};
  app.page = page;
  if (page == "desk") app.desk.enable(width, height);
  const tui::ManualClock clock;
  const tui::ManualExecutor jobs;
  DeskRuntime runtime = build_desk(desk_builder(std::move(app)).clock(clock).executor(jobs));
  runtime.resize(width, height);
  std::string bytes;
  auto renderer = render::RenderBuilder().size(width, height).build_render(DeskContent{&runtime.core()},
                                                                           render::TerminalWriter(bytes));
  // Entrances settle before measuring.
  for (int i = 0; i < 60; ++i) {
    clock.advance(tui::Duration(33'000'000));
    runtime.core().process_messages();
    if (!renderer.render()) state.SkipWithError("render failed");
  }
  bytes.clear();

  std::vector<double> seconds;
  std::size_t written = 0;
  const vantok::bench::AllocationCount before = vantok::bench::allocations_so_far();
  for (auto _ : state) {
    const auto start = Clock::now();
    clock.advance(tui::Duration(33'000'000));
    runtime.core().process_messages();
    if (!renderer.render()) state.SkipWithError("render failed");
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    written += bytes.size();
    bytes.clear();
  }
  const vantok::bench::AllocationCount after = vantok::bench::allocations_so_far();
  (void)renderer.forget_screen();
  bytes.clear();
  if (!renderer.render()) state.SkipWithError("render failed");
  const double full = static_cast<double>(std::max<std::size_t>(bytes.size(), 1));

  const double ticks = static_cast<double>(seconds.size());
  double total = 0;
  for (const double s : seconds) total += s;
  std::sort(seconds.begin(), seconds.end());
  state.counters["mean_of_tick"] = total / ticks / kTick;
  state.counters["p95_of_tick"] = seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)] / kTick;
  state.counters["allocs_per_tick"] = static_cast<double>(after.allocations - before.allocations) / ticks;
  state.counters["bytes_vs_full"] = static_cast<double>(written) / ticks / full;
}
BENCHMARK(BM_DeskTick)
    ->ArgsProduct({{120}, {44}, {0, 1, 2, 3, 4}})
    ->ArgsProduct({{160}, {50}, {0, 1, 2, 3, 4}})
    ->ArgNames({"w", "h", "page"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
