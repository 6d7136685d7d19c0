// The data table over 100,000 rows, filtered and sorted: one frame drawn,
// and one Down key handled (each recomputes the visible rows, as the table
// keeps no cache). And the command palette filtering 1,000 entries as a
// character is typed and erased again (per_keystroke: one of the two).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vantok/test_support/leaf_harness.hpp"
#include "vantok/tui/widgets/collections/data_table.hpp"
#include "vantok/tui/widgets/navigation/command_palette.hpp"

using namespace vantok;
using namespace vantok::tui;

namespace {

DataTable big_table() {
  DataTable t({TableColumn::create("Name"), TableColumn::create("Owner"), TableColumn::create("State")}, {});
  t.columns[0].filterable = true;
  t.rows.reserve(100000);
  const char* states[] = {"Queued", "running", "Done", "failed"};
  for (int i = 0; i < 100000; ++i) {
    t.rows.push_back(TableRow{std::to_string(i),
                              {"flow " + std::to_string((i * 7919) % 100000), "owner" + std::to_string(i % 97),
                               states[i % 4]},
                              false});
  }
  t.filter = "1";
  t.sort_column = "state";
  t.height = 40;
  return t;
}

void BM_DataTableFrame(benchmark::State& state) {
  test_support::Harness harness(120, 40);
  const DataTable table = big_table();
  for (auto _ : state) {
    harness.draw(table);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DataTableFrame)->Unit(benchmark::kMillisecond);

void BM_DataTableDownKey(benchmark::State& state) {
  test_support::Harness harness(120, 40);
  const DataTable table = big_table();
  const render::Event down = render::key_press(render::KeyCode::Kind::Down);
  for (auto _ : state) benchmark::DoNotOptimize(harness.send(table, down));
}
BENCHMARK(BM_DataTableDownKey)->Unit(benchmark::kMillisecond);

void BM_PaletteKeystroke(benchmark::State& state) {
  test_support::Harness harness(120, 40);
  std::vector<PaletteEntry> entries;
  for (int i = 0; i < 1000; ++i) {
    PaletteEntry e = PaletteEntry::create(std::to_string(i), "Open the flow number " + std::to_string(i));
    e.keywords = {"flow", "open " + std::to_string(i % 13)};
    entries.push_back(std::move(e));
  }
  const CommandPalette palette(std::move(entries));
  const render::Event typed = render::key_press(render::KeyCode::character(U'o'));
  const render::Event erase = render::key_press(render::KeyCode::Kind::Backspace);
  for (auto _ : state) {
    benchmark::DoNotOptimize(harness.send(palette, typed));
    benchmark::DoNotOptimize(harness.send(palette, erase));
  }
  // Two keystrokes an iteration: the counter gives the time of one.
  state.counters["per_keystroke"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaletteKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
