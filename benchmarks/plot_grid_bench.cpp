// One rotation tick of the plotter's grid app: the four preset panels at
// 100 × 32 cells of 8 × 16 pixels (three of them 3D and turning), stepped
// headless; the tick must fit in the 50 ms rotation period. The Kitty
// output of each frame is planned to report the bytes a turning frame writes.

#include <benchmark/benchmark.h>

#include "function_plotter/grid/grid_app.hpp"
#include "vantok/render/kitty_presenter.hpp"

namespace {

namespace fp = vantok::playground::function_plotter;

void BM_GridRotationTick(benchmark::State& state) {
  auto grid = fp::GridState::create({}, {-10, 10});
  if (!grid) vantok::panic("grid presets: {}", grid.error());
  fp::GridRuntime runtime = fp::build_grid_runtime(std::move(*grid), std::nullopt);
  runtime.resize(100, 32);
  vantok::render::KittyPresenter presenter;
  const vantok::render::CellPixels cell{8, 16};
  auto present = [&] {
    auto plan = presenter.prepare(runtime.frame(), cell, 0, 0, false, 1);
    if (!plan) vantok::panic("kitty plan failed");
    const std::size_t bytes = plan->output.size();
    presenter.begin_write(*plan);
    presenter.commit(std::move(*plan));
    return bytes;
  };
  if (!runtime.step()) vantok::panic("first step failed");
  const std::size_t first = present();
  std::size_t bytes = 0;
  for (auto _ : state) {
    runtime.post(fp::GridMessage::Tick);
    if (!runtime.step()) vantok::panic("step failed");
    state.PauseTiming();
    bytes = present();
    state.ResumeTiming();
  }
  state.counters["first_frame_bytes"] = static_cast<double>(first);
  state.counters["turning_frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GridRotationTick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
