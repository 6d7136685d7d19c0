// Cost of one headless `Runtime::step` with one key event against tree size
// (100, 1,000 and 10,000 widgets). The key is bound to a message, so the
// step runs the app's update, rebuilds the tree, lays it out and renders it;
// the split benchmarks time those three parts alone:
//   KeyStep         the whole step;
//   KeyStepRebuild  dispatch and message pass: update, view, reconcile, mount;
//   KeyStepLayout   the rebuilt tree's layout through an empty layout cache;
//   KeyStepRender   a draw whose layouts are all cached;
//   IdleKeyStep     a key nobody handles: a redraw without a rebuild.
// Each reports the heap allocations per frame in steady state; the key step
// also per rebuilt widget, with and without the allocations of the app's own
// view (its boxes and child vectors).

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"

#include "vantok/tui/child_render.hpp"
#include "vantok/tui/layout_cache.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/theme.hpp"

namespace {

using namespace vantok;
using namespace vantok::tui;

// A container of up to ten children stacked in rows, or a leaf.
class Box final : public WidgetOf<Box> {
 public:
  explicit Box(std::string name) : name_(std::move(name)) {}
  void add(WidgetBox child) { children_.push_back(std::move(child)); }
  std::span<const WidgetBox> children() const override { return children_; }
  LayoutNode layout(const Rect& area, const LayoutCtx&) const override {
    LayoutNode node;
    for (std::size_t i = 0; i < children_.size(); ++i) {
      const auto top = static_cast<std::uint16_t>(std::min<std::size_t>(i, area.height));
      node.placements.push_back({i, Rect{area.x, static_cast<std::uint16_t>(area.y + top), area.width,
                                         static_cast<std::uint16_t>(area.height - top)}});
    }
    return node;
  }
  void render(render::Chunk& chunk, const RenderCtx& ctx) const override {
    (void)chunk.set_string(0, 0, name_, {});
    render_children(ctx, chunk, *this);
  }

 private:
  std::string name_;
  std::vector<WidgetBox> children_;
};

// `count` widgets in a tree of fan-out ten.
WidgetBox tree(std::size_t count) {
  std::vector<Box*> open;
  auto root = std::make_unique<Box>("root");
  open.push_back(root.get());
  std::size_t made = 1, next = 0;
  while (made < count) {
    auto child = std::make_unique<Box>("w" + std::to_string(made));
    Box* raw = child.get();
    open[next]->add(std::move(child));
    open.push_back(raw);
    ++made;
    if (open[next]->children().size() == 10) ++next;
  }
  return root;
}

struct Model {
  std::size_t size = 0;
  std::uint64_t version = 0;
};

const render::KeyEvent kKey = render::key_press(render::KeyCode::character('x'));

Runtime<Model, int> runtime_of(std::size_t size) {
  auto runtime = RuntimeBuilder<Model, int>(Model{size, 0})
                     .clock(ManualClock{})
                     .executor(ManualExecutor{})
                     .bind_key(render::KeyCode::character('x'), [] { return 1; })
                     .build([](const Model& m) { return tree(m.size); },
                            [](Model& m, int, UpdateContext&) { ++m.version; });
  runtime.resize(200, 60);
  (void)runtime.step();
  return runtime;
}

void report_allocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(bench::allocations_so_far().allocations - before), benchmark::Counter::kAvgIterations);
}

std::size_t size_of(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

void BM_KeyStep(benchmark::State& state) {
  auto runtime = runtime_of(size_of(state));
  const std::vector<render::Event> key{kKey};
  (void)runtime.step(key);
  const std::uint64_t before = bench::allocations_so_far().allocations;
  for (auto _ : state) benchmark::DoNotOptimize(runtime.step(key));
  // Read before the counters are stored: storing them allocates.
  const double per_frame = static_cast<double>(bench::allocations_so_far().allocations - before) /
                           static_cast<double>(state.iterations());
  report_allocations(state, before);
  const double widgets = static_cast<double>(size_of(state));
  const std::uint64_t view_before = bench::allocations_so_far().allocations;
  benchmark::DoNotOptimize(tree(size_of(state)));
  const auto view = static_cast<double>(bench::allocations_so_far().allocations - view_before);
  state.counters["allocs_per_widget"] = per_frame / widgets;
  state.counters["runtime_allocs_per_widget"] = (per_frame - view) / widgets;
}

void BM_KeyStepRebuild(benchmark::State& state) {
  auto runtime = runtime_of(size_of(state));
  const std::vector<render::Event> key{kKey};
  RuntimeCore& core = runtime.core();
  const std::uint64_t before = bench::allocations_so_far().allocations;
  for (auto _ : state) {
    core.dispatch_event(key);
    benchmark::DoNotOptimize(core.process_messages());
  }
  report_allocations(state, before);
}

void BM_KeyStepLayout(benchmark::State& state) {
  const WidgetBox root = tree(size_of(state));
  SharedState shared;
  const Theme theme = Theme::dark();
  LayoutCtx ctx;
  ctx.shared = &shared;
  ctx.theme = &theme;
  LayoutCache cache;
  const Rect area{0, 0, 200, 60};
  const std::uint64_t before = bench::allocations_so_far().allocations;
  for (auto _ : state) {
    cache.clear();
    benchmark::DoNotOptimize(cache.resolve(*root, area, ctx));
  }
  report_allocations(state, before);
}

void BM_KeyStepRender(benchmark::State& state) {
  auto runtime = runtime_of(size_of(state));
  render::Buffer frame(200, 60);
  const std::uint64_t before = bench::allocations_so_far().allocations;
  for (auto _ : state) {
    frame.swap_frames();
    render::Chunk chunk(frame);
    benchmark::DoNotOptimize(runtime.core().draw(chunk));
  }
  report_allocations(state, before);
}

void BM_IdleKeyStep(benchmark::State& state) {
  auto runtime = runtime_of(size_of(state));
  const std::vector<render::Event> key{render::key_press(render::KeyCode::character('y'))};
  (void)runtime.step(key);
  const std::uint64_t before = bench::allocations_so_far().allocations;
  for (auto _ : state) benchmark::DoNotOptimize(runtime.step(key));
  report_allocations(state, before);
}

#define TREE_SIZES(bm) BENCHMARK(bm)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)
TREE_SIZES(BM_KeyStep);
TREE_SIZES(BM_KeyStepRebuild);
TREE_SIZES(BM_KeyStepLayout);
TREE_SIZES(BM_KeyStepRender);
TREE_SIZES(BM_IdleKeyStep);

}  // namespace

BENCHMARK_MAIN();
