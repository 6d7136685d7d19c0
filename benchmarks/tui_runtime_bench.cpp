// Cost of one headless `Runtime::step` against tree size: a key event that
// no widget handles (steady state: no rebuild), a message that makes the
// view rebuild the tree, and the draw pass alone; heap allocations per step.

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "vantok/tui/child_render.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/runtime/runtime.hpp"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// The replacement pair below is malloc/free on both sides; g++ cannot see
// that through the inlined library allocations and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

Runtime<Model, int> runtime_of(std::size_t size) {
  auto runtime = RuntimeBuilder<Model, int>(Model{size, 0})
                     .clock(ManualClock{})
                     .executor(ManualExecutor{})
                     .build([](const Model& m) { return tree(m.size); },
                            [](Model& m, int, UpdateContext&) { ++m.version; });
  runtime.resize(200, 60);
  (void)runtime.step();
  return runtime;
}

void report_allocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs_per_step"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_StepKey(benchmark::State& state) {
  auto runtime = runtime_of(static_cast<std::size_t>(state.range(0)));
  const std::vector<render::Event> key{render::key_press(render::KeyCode::character('x'))};
  const std::uint64_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(runtime.step(key));
  report_allocations(state, before);
}

void BM_StepRebuild(benchmark::State& state) {
  auto runtime = runtime_of(static_cast<std::size_t>(state.range(0)));
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    runtime.post(1);
    benchmark::DoNotOptimize(runtime.step());
  }
  report_allocations(state, before);
}

void BM_Draw(benchmark::State& state) {
  auto runtime = runtime_of(static_cast<std::size_t>(state.range(0)));
  render::Buffer frame(200, 60);
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    render::Chunk chunk(frame);
    benchmark::DoNotOptimize(runtime.core().draw(chunk));
  }
  report_allocations(state, before);
}

BENCHMARK(BM_StepKey)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepRebuild)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
