// Paused and still experiences driven as the event loop drives them, on a
// manual clock: per simulated second the wake-ups (the runtime's deadlines,
// or the frame limit's ticks), the frames drawn and the bytes the renderer
// wrote for them. The goal is nothing but the wake-ups a frame limit needs.
// The same experiences on a pseudo terminal, with CPU and context switches:
// idle_experiences_bench.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "frame_copy.hpp"
#include "clockwork/demo.hpp"
#include "desk/app.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/renderer.hpp"
#include "voxel/app.hpp"

namespace {

using namespace vantok;
using namespace std::chrono_literals;

constexpr auto kSimulated = 10s;

struct Tally {
  std::size_t wakes = 0, renders = 0, bytes = 0, updates = 0;

  void report(benchmark::State& state) const {
    const double seconds = static_cast<double>(state.iterations()) * std::chrono::duration<double>(kSimulated).count();
    state.counters["wakeups_per_second"] = static_cast<double>(wakes) / seconds;
    state.counters["renders_per_second"] = static_cast<double>(renders) / seconds;
    state.counters["bytes_per_second"] = static_cast<double>(bytes) / seconds;
    state.counters["updates_per_second"] = static_cast<double>(updates) / seconds;
  }
};

// A runtime stepped headless and its frames written by a renderer.
template <class Runtime>
struct Rig {
  Rig(Runtime r, std::uint16_t width, std::uint16_t height)
      : runtime(std::move(r)),
        renderer(render::RenderBuilder().size(width, height).build_render(FrameCopy{}, render::TerminalWriter(bytes))) {
    runtime.resize(width, height);
    renderer.content().frame = &runtime.frame();
  }
  // One step; true when it drew, and then the renderer writes the frame.
  bool step(std::vector<render::Event> events = {}) {
    auto outcome = runtime.step(events);
    if (!outcome || !outcome->drawn) return false;
    (void)renderer.render();
    return true;
  }

  std::string bytes;
  Runtime runtime;
  render::Renderer<FrameCopy> renderer;
};

// As the event loop runs a runtime: it sleeps until the runtime's deadline
// (for good when there is none: only input would wake it), steps and writes
// the frame when the step drew one.
template <class Runtime>
void drive(Rig<Runtime>& rig, const tui::ManualClock& clock, Tally& tally) {
  const tui::Instant end = clock.now() + kSimulated;
  rig.bytes.clear();
  for (std::size_t guard = 0; guard < 100'000; ++guard) {
    const std::optional<tui::Instant> deadline = rig.runtime.next_deadline();
    if (!deadline || *deadline > end) break;
    if (*deadline > clock.now()) clock.advance(*deadline - clock.now());
    ++tally.wakes;
    tally.renders += rig.step() ? 1 : 0;
    tally.bytes += rig.bytes.size();
    rig.bytes.clear();
  }
  if (end > clock.now()) clock.advance(end - clock.now());
}

void BM_PausedVoxel(benchmark::State& state) {
  const tui::ManualClock clock;
  Tally tally;
  Rig rig(playground::voxel::headless_voxel(
              playground::voxel::World::generate(), clock, 144, 44,
              [&tally](const playground::voxel::World&, playground::voxel::World&, const playground::voxel::Msg& m) {
                tally.updates += std::holds_alternative<playground::voxel::msg::Frame>(m) ? 1 : 0;
              }),
          144, 44);
  rig.step();
  clock.advance(playground::voxel::kFrameTick);
  rig.step({render::key_press(render::KeyCode::character(U'p'))});
  clock.advance(1s);
  rig.step();
  tally = {};
  for (auto _ : state) drive(rig, clock, tally);
  if (!rig.runtime.state().paused) state.SkipWithError("not paused");
  tally.report(state);
}
BENCHMARK(BM_PausedVoxel)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_StillDesk(benchmark::State& state) {
  const tui::ManualClock clock;
  const tui::ManualExecutor jobs;
  Rig rig(playground::desk::build_desk(
              playground::desk::desk_builder(playground::desk::desk_demo_data()).clock(clock).executor(jobs)),
          160, 50);
  rig.step();
  rig.step({render::key_press(render::KeyCode::function(3))});
  // The entrances and the switch's transitions end.
  for (int i = 0; i < 100; ++i) {
    clock.advance(33ms);
    rig.step();
  }
  Tally tally;
  for (auto _ : state) drive(rig, clock, tally);
  if (!rig.runtime.state().quiet) state.SkipWithError("not still");
  tally.report(state);
}
BENCHMARK(BM_StillDesk)->Iterations(3)->Unit(benchmark::kMillisecond);

// The clockwork paces itself by the loop's frame limit, 30 frames a second:
// each tick asks the demo whether to draw.
void BM_PausedClockwork(benchmark::State& state) {
  playground::clockwork::ClockworkDemo demo;
  demo.paused = true;
  std::string bytes;
  struct Content {
    playground::clockwork::ClockworkDemo* demo;
    render::RenderResult<render::Size> draw(render::Chunk& chunk) { return demo->draw(chunk); }
  };
  auto renderer = render::RenderBuilder().size(160, 50).build_render(Content{&demo}, render::TerminalWriter(bytes));
  auto now = render::SystemClock().now();
  (void)demo.update(now);
  (void)renderer.render();
  bytes.clear();
  Tally tally;
  for (auto _ : state) {
    for (int tick = 0; tick < 30 * 10; ++tick) {
      now += std::chrono::microseconds(33'333);
      ++tally.wakes;
      if (!demo.update(now).value_or(false)) continue;
      ++tally.renders;
      (void)renderer.render();
      tally.bytes += bytes.size();
      bytes.clear();
    }
  }
  tally.report(state);
}
BENCHMARK(BM_PausedClockwork)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
