// Layout of a nested tree of about 500 widgets (columns of rows of columns
// holding small grids), cold (an empty layout cache) and cached (every
// container's layout answered from the cache, as when a frame is drawn).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vantok/tui/layout/engine.hpp"
#include "vantok/tui/layout_cache.hpp"
#include "vantok/tui/widgets/container.hpp"

using namespace vantok::tui;
namespace engine = vantok::tui::layout::engine;

namespace {

// A label-like leaf: its width is its text, one row high.
class Leaf final : public WidgetOf<Leaf> {
 public:
  explicit Leaf(std::uint16_t width) : width_(width) {}
  SizeSpec size_spec() const override { return SizeSpec{std::nullopt, width_, 1, width_, 1}; }

 private:
  std::uint16_t width_;
};

// A two-column grid ("auto 1fr") of its children, laid out by the engine as
// the grid container does.
class Grid final : public WidgetOf<Grid> {
 public:
  // The position in this vector is a child's identity throughout: layout() uses it for the context
  // segment, the engine leaf's tag and the placement's index.
  std::vector<WidgetBox> kids;
  std::span<const WidgetBox> children() const override { return kids; }

  // Builds a throwaway engine tree on each call, so nothing carries over between calls. Size hints
  // first set each item's minimum, then the engine calls back for measurements, and its boxes
  // become placements in child order.
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override {
    engine::Tree tree;
    std::vector<engine::NodeId> leaves;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const SizeHint hint = kids[i]->size_hint_in(ctx.child(IdSegment::index(i)));
      engine::ItemStyle item;
      item.min_size = {static_cast<float>(hint.content_width), static_cast<float>(hint.content_height)};
      leaves.push_back(tree.new_leaf(item, i));
    }
    engine::GridStyle style;
    style.size = {static_cast<float>(area.width), static_cast<float>(area.height)};
    style.columns = {engine::TrackSizing::automatic(), engine::TrackSizing::fraction(1)};
    style.gap = {1, 0};
    const engine::NodeId root = *tree.new_grid(style, leaves);
    // A dimension the engine has already fixed wins; only an open one takes the child's own
    // measurement. The tag is the number given to new_leaf, so the child is measured under the
    // same id segment as its hint.
    auto measure = [&](engine::Size<std::optional<float>> known, engine::Size<engine::AvailableSpace>,
                       std::optional<std::size_t> i) {
      const MeasuredSize m = kids[*i]->measure({}, ctx.child(IdSegment::index(*i)));
      return engine::Size<float>{known.width.value_or(m.width), known.height.value_or(m.height)};
    };
    (void)tree.compute_layout(root, measure);
    LayoutNode node;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      const engine::Layout box = *tree.layout(leaves[i]);
      // Engine boxes are relative to the grid, so the area's origin is added. The casts drop
      // fractions: an x of 10 plus 4.6 becomes 14.
      node.placements.push_back({i, Rect{static_cast<std::uint16_t>(area.x + box.location.x),
                                         static_cast<std::uint16_t>(area.y + box.location.y),
                                         static_cast<std::uint16_t>(box.size.width),
                                         static_cast<std::uint16_t>(box.size.height)}});
    }
    return node;
  }
};

// Each row holds itself, one leaf and four columns of 12 widgets (column, grid, ten leaves), 50 in
// all; ten rows and the root make 501.
std::unique_ptr<Container> make_tree() {
  auto root = std::make_unique<Container>(FlexDirection::Column);
  for (int r = 0; r < 10; ++r) {
    auto row = std::make_unique<Container>(FlexDirection::Row);
    row->gap = 1;
    row->children_list.push_back(std::make_unique<Leaf>(8));
    for (int c = 0; c < 4; ++c) {
      auto column = std::make_unique<Container>(FlexDirection::Column);
      auto grid = std::make_unique<Grid>();
      // Widths run 3 to 7 and repeat, so the grid's automatic column has differing contents to
      // size itself by.
      for (int i = 0; i < 10; ++i) grid->kids.push_back(std::make_unique<Leaf>(static_cast<std::uint16_t>(3 + i % 5)));
      column->children_list.push_back(std::move(grid));
      row->children_list.push_back(std::move(column));
    }
    root->children_list.push_back(std::move(row));
  }
  return root;
}

// Resolves every widget that has children, as a frame's rendering does.
void resolve_all(LayoutCache& cache, const Widget& widget, const Rect& area, const LayoutCtx& ctx) {
  // Holding the shared node keeps its placements alive while the recursion below resolves more
  // entries in the same cache.
  const SharedLayoutNode node = cache.resolve(widget, area, ctx);
  const auto kids = widget.children();
  for (const ChildPlacement& p : node->placements) {
    const Widget& child = *kids[p.index];
    // Leaves are skipped, so a walk that places every child resolves 91 of the 501 widgets: the
    // root, 10 rows, 40 columns and 40 grids.
    if (!child.children().empty()) resolve_all(cache, child, p.rect, ctx.child(child_segment(child, p.index)));
  }
}

void BM_NestedTreeCold(benchmark::State& state) {
  const auto tree = make_tree();
  SharedState shared;
  LayoutCtx ctx;
  ctx.shared = &shared;
  for (auto _ : state) {
    // Built inside the loop so that each iteration starts empty; its construction and destruction
    // are timed too.
    LayoutCache cache;
    resolve_all(cache, *tree, Rect{0, 0, 200, 60}, ctx);
  }
}
BENCHMARK(BM_NestedTreeCold);

void BM_NestedTreeCached(benchmark::State& state) {
  const auto tree = make_tree();
  SharedState shared;
  LayoutCtx ctx;
  ctx.shared = &shared;
  LayoutCache cache;
  // Runs before timing starts, with the same tree, area and context as the timed walks.
  cache.resolve(*tree, Rect{0, 0, 200, 60}, ctx);
  for (auto _ : state) resolve_all(cache, *tree, Rect{0, 0, 200, 60}, ctx);
  // Read after the loop, so counting the entries adds nothing to the measured time.
  state.counters["entries"] = static_cast<double>(cache.size());
}
BENCHMARK(BM_NestedTreeCached);

}  // namespace

BENCHMARK_MAIN();
