// One rotation tick of the plotter's grid app: the four preset panels at
// 100 × 32 cells of 8 × 16 pixels (three of them 3D and turning), stepped
// headless; the tick must fit in the 50 ms rotation period. The Kitty
// output of each frame is planned to report the bytes a turning frame writes.
// The Sixel case renders the grid inline as the terminal run does and counts
// everything a turning frame writes, and the tiles it sends.

#include <benchmark/benchmark.h>

#include "function_plotter/grid/grid_app.hpp"
#include "kitty_frame.hpp"
#include "vantok/render/kitty_presenter.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/renderer.hpp"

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
    const std::optional<std::size_t> bytes = vantok::bench::kitty_frame(presenter, runtime.frame(), cell);
    if (!bytes) vantok::panic("kitty plan failed");
    return *bytes;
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

// The runtime drawn by the renderer, as in the terminal run.
struct GridContent {
  vantok::tui::RuntimeCore* core;
  vantok::render::RenderResult<vantok::render::Size> draw(vantok::render::Chunk& chunk) { return core->draw(chunk); }
};

void BM_GridSixelFrame(benchmark::State& state) {
  namespace render = vantok::render;
  auto grid = fp::GridState::create({}, {-10, 10});
  if (!grid) vantok::panic("grid presets: {}", grid.error());
  fp::GridRuntime runtime = fp::build_grid_runtime(std::move(*grid), std::nullopt);
  runtime.resize(100, 32);
  std::string bytes;
  const auto request = render::RasterRequest::inline_session(render::RasterSupport::sixel(render::CellPixels{8, 16}));
  auto renderer = render::RenderBuilder()
                      .size(100, 32)
                      .inline_mode(true)
                      .raster_request(request)
                      .build_render(GridContent{&runtime.core()}, render::TerminalWriter(bytes));
  renderer.set_terminal_height(50);
  renderer.set_lines(32);
  runtime.core().process_messages();
  if (!renderer.render()) vantok::panic("first frame failed");
  const std::size_t first = bytes.size();
  bytes.clear();
  std::size_t written = 0;
  std::uint64_t frames = 0;
  const std::uint64_t tiles_before = renderer.presenter().sixel()->tiles_written();
  for (auto _ : state) {
    runtime.post(fp::GridMessage::Tick);
    runtime.core().process_messages();
    if (!renderer.render()) vantok::panic("frame failed");
    written += bytes.size();
    bytes.clear();
    ++frames;
  }
  const double n = static_cast<double>(std::max<std::uint64_t>(frames, 1));
  state.counters["first_frame_bytes"] = static_cast<double>(first);
  state.counters["turning_frame_bytes"] = static_cast<double>(written) / n;
  state.counters["tiles_per_frame"] =
      static_cast<double>(renderer.presenter().sixel()->tiles_written() - tiles_before) / n;
}
BENCHMARK(BM_GridSixelFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
