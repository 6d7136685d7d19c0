// One realistic screen through the whole runtime and renderer: 200 × 60
// cells of 4 × 3 bordered panels, each with a title, 16 labels and a gauge.
// A key per frame changes one label and one gauge (a different panel each
// frame); the frame is the key's dispatch, the message pass (update, view,
// reconcile) and the renderer's frame (layout, draw, diff, bytes).
//   PanelFrame      steady state: only the changed cells are written;
//   PanelFullFrame  the same frame with the screen forgotten: every cell.
// Counters per frame: heap allocations, bytes allocated, bytes written.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "counting_allocator.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/renderer.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/widgets/checkbox.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/label.hpp"
#include "vantok/tui/widgets/panel.hpp"

namespace {

using namespace vantok;
using namespace vantok::tui;

constexpr std::uint16_t kWidth = 200, kHeight = 60;
constexpr std::size_t kColumns = 4, kRows = 3, kPanels = kColumns * kRows, kLabels = 16;

struct Model {
  std::array<std::array<std::uint64_t, kLabels>, kPanels> values{};
  std::array<double, kPanels> progress{};
  std::uint64_t frame = 0;
};

struct Tick {};

Panel panel(const Model& m, std::size_t p) {
  Panel out = Panel().title("Panel " + std::to_string(p + 1)).padding(0, 1, 0, 1);
  for (std::size_t i = 0; i < kLabels; ++i) {
    out = std::move(out).child(Label("metric " + std::to_string(i + 1) + ": " + std::to_string(m.values[p][i])));
  }
  return std::move(out).child(Gauge(m.progress[p], 40));
}

WidgetBox view(const Model& m) {
  Container screen(FlexDirection::Column);
  for (std::size_t r = 0; r < kRows; ++r) {
    Container row(FlexDirection::Row);
    for (std::size_t c = 0; c < kColumns; ++c) row = std::move(row).child(panel(m, r * kColumns + c));
    screen = std::move(screen).child(std::move(row));
  }
  return box_widget(std::move(screen));
}

void update(Model& m, Tick, UpdateContext&) {
  const std::size_t p = m.frame % kPanels;
  m.values[p][(m.frame / kPanels) % kLabels] += 7;
  m.progress[p] = static_cast<double>((m.frame * 37) % 101) / 100.0;
  ++m.frame;
}

struct Content {
  RuntimeCore* core;
  render::RenderResult<render::Size> draw(render::Chunk& chunk) { return core->draw(chunk); }
};

void frames(benchmark::State& state, bool full) {
  auto runtime = RuntimeBuilder<Model, Tick>(Model{})
                     .clock(ManualClock{})
                     .executor(ManualExecutor{})
                     .bind_key(render::KeyCode::character('x'), [] { return Tick{}; })
                     .build(view, update);
  RuntimeCore& core = runtime.core();
  std::string bytes;
  auto renderer =
      render::RenderBuilder().size(kWidth, kHeight).build_render(Content{&core}, render::TerminalWriter(bytes));
  const std::vector<render::Event> key{render::key_press(render::KeyCode::character('x'))};
  auto frame = [&] {
    core.dispatch_event(key);
    core.process_messages();
    if (full) (void)renderer.forget_screen();
    if (!renderer.render()) state.SkipWithError("render failed");
  };
  for (std::size_t i = 0; i < 2 * kPanels; ++i) frame();
  // The whole screen is on it: every panel's title and its last label.
  bytes.clear();
  (void)renderer.forget_screen();
  if (!renderer.render()) state.SkipWithError("render failed");
  for (std::size_t p = 1; p <= kPanels; ++p) {
    if (bytes.find("Panel " + std::to_string(p)) == std::string::npos) state.SkipWithError("a panel is missing");
  }
  std::size_t last_labels = 0;
  for (std::size_t at = bytes.find("metric 16:"); at != std::string::npos; at = bytes.find("metric 16:", at + 1)) {
    ++last_labels;
  }
  if (last_labels != kPanels) state.SkipWithError("a label is missing");
  bytes.clear();

  std::size_t written = 0;
  const bench::AllocationCount before = bench::allocations_so_far();
  for (auto _ : state) {
    frame();
    written += bytes.size();
    bytes.clear();
  }
  const bench::AllocationCount after = bench::allocations_so_far();
  const auto n = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(after.allocations - before.allocations) / n;
  state.counters["alloc_bytes_per_frame"] = static_cast<double>(after.bytes - before.bytes) / n;
  state.counters["bytes_written_per_frame"] = static_cast<double>(written) / n;
}

void BM_PanelFrame(benchmark::State& state) { frames(state, false); }
void BM_PanelFullFrame(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
