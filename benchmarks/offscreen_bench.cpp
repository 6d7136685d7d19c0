// Compositing a 200 × 60 surface through each of the theme's effect
// presets, and one frame of a scroll view over long content: its time and
// the bytes it allocates per frame, which should not grow with the content.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "counting_allocator.hpp"
#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/render/buffer.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/tui/offscreen.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widgets/scroll_view.hpp"

using namespace vantok;
using namespace vantok::tui;

namespace {

void BM_CompositePreset(benchmark::State& state) {
  const Theme theme = Theme::dark();
  const auto preset = static_cast<EffectPreset>(state.range(0));
  render::Buffer surface(200, 60);
  render::Chunk(surface).fill(0, 0, 200, 60, U'x', render::Style{}.fg(render::Color::rgb(200, 180, 90)));
  const EffectLayer layers[] = {{{theme.preset(preset)}, 0.5}};
  EffectContext ctx = EffectContext::create(1.0, surface.area(), theme, 1.0, 7);
  ctx.cell_budget = 200 * 60;  // the full lists, not the reduced ones
  render::Buffer frame(200, 60);
  for (auto _ : state) {
    render::Chunk dest(frame);
    benchmark::DoNotOptimize(composite_layers(dest, surface, layers, ctx, nullptr, false));
  }
  state.SetItemsProcessed(state.iterations() * 200 * 60);
}
BENCHMARK(BM_CompositePreset)->DenseRange(0, static_cast<int>(EffectPreset::Count) - 1)->ArgName("preset");

class Lines final : public WidgetOf<Lines> {
 public:
  explicit Lines(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) lines_.push_back("log line " + std::to_string(i) + " of a long document");
  }
  // Only the rows the chunk keeps: a document's own cost follows what is
  // shown, so what remains to measure is the view's.
  void render(render::Chunk& chunk, const RenderCtx&) const override {
    const std::size_t first = chunk.window().y;
    const std::size_t last = std::min<std::size_t>({lines_.size(), chunk.area().height, first + chunk.buffer().height()});
    for (std::size_t i = first; i < last; ++i) {
      (void)chunk.set_string(0, static_cast<std::uint16_t>(i), lines_[i], {});
    }
  }
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override {
    return {available.width.resolve(40), static_cast<std::uint16_t>(std::min<std::size_t>(lines_.size(), 65535))};
  }

 private:
  std::vector<std::string> lines_;
};

// One drawn frame of an 80 × 24 scroll view half-way down its content.
void BM_ScrollViewFrame(benchmark::State& state) {
  const ScrollView view(Lines(static_cast<std::size_t>(state.range(0))));
  test_support::Frame frame(80, 24);
  frame.shared.store.state_mut<ScrollState>(WidgetId{}).scroll_y = static_cast<std::uint64_t>(state.range(0)) / 2;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    frame.buffer.swap_frames();
    const std::uint64_t before = bench::allocations_so_far().bytes;
    frame.draw(view);
    bytes += bench::allocations_so_far().bytes - before;
  }
  state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}
BENCHMARK(BM_ScrollViewFrame)->Arg(100)->Arg(10'000)->Arg(60'000)->ArgName("lines");

}  // namespace

BENCHMARK_MAIN();
