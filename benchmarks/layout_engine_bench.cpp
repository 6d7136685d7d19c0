// Layout engine throughput: one flex row and one grid with auto tracks, each
// built, computed and read back as the containers do per layout call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vantok/tui/layout/engine.hpp"

using namespace vantok::tui::layout::engine;

namespace {

// A twelve-cell text that wraps at the width it is given.
const auto measure_text = [](Size<std::optional<float>> known, Size<AvailableSpace> available,
                             std::optional<std::size_t>) {
  // A known width wins; otherwise the text takes the available width up to 12, or 12 when no cell
  // count is given. Offered 5 cells it is 5 wide and ceil(12 / 5) = 3 high.
  const float width = known.width.value_or(std::min(available.width.cells.value_or(12.0f), 12.0f));
  // The zero-width case must stay guarded, or the division would give an infinite height.
  return Size<float>{width, known.height.value_or(width > 0 ? std::ceil(12.0f / width) : 0.0f)};
};

void BM_FlexRow(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    // A fresh tree each iteration keeps building inside the timing and carries no earlier result
    // over.
    Tree tree;
    std::vector<NodeId> leaves;
    for (std::size_t i = 0; i < n; ++i) {
      ItemStyle item;
      item.size = {Dimension::automatic(), Dimension::percent(1.0f)};
      item.min_size = {2, 0};
      // Leaves 0, 3, 6 and so on stop growing at 8, so the space they refuse has to go to the
      // uncapped ones.
      item.max_size = {i % 3 == 0 ? std::optional<float>(8.0f) : std::nullopt, std::nullopt};
      item.flex_grow = 1;
      leaves.push_back(tree.new_leaf(item, i));
    }
    const NodeId root = *tree.new_flex(FlexStyle{FlexDirection::Row, {200, 3}, {1, 1}, std::nullopt, std::nullopt}, leaves);
    benchmark::DoNotOptimize(tree.compute_layout(root, measure_text));
    for (NodeId leaf : leaves) benchmark::DoNotOptimize(tree.layout(leaf));
  }
}
// At 100 leaves the minimum widths alone add up to 200, the row's whole width.
BENCHMARK(BM_FlexRow)->Arg(3)->Arg(20)->Arg(100);

void BM_GridAutoTracks(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  GridStyle style;
  style.size = {200, 60};
  // The fractions split 1:2 what the automatic and fixed columns leave.
  style.columns = {TrackSizing::automatic(), TrackSizing::fraction(1), TrackSizing::fixed(10), TrackSizing::fraction(2)};
  style.rows = {TrackSizing::automatic()};
  style.gap = {1, 1};
  for (auto _ : state) {
    Tree tree;
    std::vector<NodeId> leaves;
    for (std::size_t i = 0; i < n; ++i) leaves.push_back(tree.new_leaf(ItemStyle{}, i));
    const NodeId root = *tree.new_grid(style, leaves);
    benchmark::DoNotOptimize(tree.compute_layout(root, measure_text));
    for (NodeId leaf : leaves) benchmark::DoNotOptimize(tree.layout(leaf));
  }
}
// Multiples of the four columns: 1, 10 and 100 full rows at one cell per leaf.
BENCHMARK(BM_GridAutoTracks)->Arg(4)->Arg(40)->Arg(400);

}  // namespace

BENCHMARK_MAIN();
