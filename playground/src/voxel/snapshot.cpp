/*
 * Renders the voxel sandbox without a terminal, either as an SVG file or as a timing run. Both
 * entry points build a headless runtime from a generated world and a manual clock and drive it
 * with step(), whose error ends the run at once. The picture path takes one step and passes the
 * frame cell by cell through the SVG writer to an atomic file write, while the timing path steps
 * repeatedly and keeps just the durations.
 */
#include "voxel/snapshot.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include <vantok/render/clock.hpp>
#include <vantok/render/text.hpp>

#include "common/output_file.hpp"
#include "common/outside_text.hpp"
#include "common/svg_cells.hpp"
#include "voxel/app.hpp"

namespace vantok::playground::voxel {
namespace {

constexpr std::string_view kDefaultBackground = "#1c1e1a";
constexpr std::string_view kDefaultForeground = "#ececdb";
constexpr std::uint16_t kSnapshotWidth = 144;
constexpr std::uint16_t kSnapshotHeight = 44;

// Half blocks as two rectangles; a colour outside RGB takes the default foreground.
constexpr SvgCellStyle kSvgCells{
    .width = 10,
    .height = 20,
    .baseline = 16,
    .background = {kDefaultBackground, kDefaultForeground},
    .foreground = {kDefaultForeground, kDefaultForeground},
    .blocks = SvgBlocks::Halves,
};

}  // namespace

std::string frame_svg(const render::Buffer& frame) {
  const std::size_t w = frame.width();
  // The factors 10 and 20 must match the cell size in kSvgCells; 144 x 44 cells give a 1440 x 880
  // picture.
  const std::size_t px = w * 10;
  const std::size_t py = std::size_t{frame.height()} * 20;
  std::string out = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" shape-rendering="crispEdges">)"
      R"(<rect width="100%" height="100%" fill="#1c1e1a"/><g font-family="Menlo,monospace" font-size="14">)",
      px, py);
  const auto cells = frame.cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Cells lie row by row: at w = 144, cell 150 is column 6 of row 1 and lands at x 60, y 20.
    append_svg_cell(out, cells[i], static_cast<int>(i % w * 10), static_cast<int>(i / w * 20), kSvgCells);
  }
  out += "</g></svg>";
  return out;
}

Result save_snapshot(const std::string& path, bool night) {
  World world = World::generate();
  world.night = night;
  const tui::ManualClock clock;
  VoxelRuntime runtime = headless_voxel(std::move(world), clock, kSnapshotWidth, kSnapshotHeight);
  if (auto outcome = runtime.step(); !outcome) return std::unexpected(Error(outcome.error()));
  if (Result written = write_file_atomically(path, frame_svg(runtime.frame())); !written) return written;
  fmt::print("Saved actual vantok terminal frame to {}\n", outside_text(path, kUnquoted));
  std::fflush(stdout);
  return {};
}

Result benchmark_voxel() {
  constexpr int kIterations = 100;
  constexpr int kWarmUp = 10;
  const tui::ManualClock clock;
  VoxelRuntime runtime = headless_voxel(World::generate(), clock, kSnapshotWidth, kSnapshotHeight);
  std::vector<double> samples;
  samples.reserve(kIterations - kWarmUp);
  for (int i = 0; i < kIterations; ++i) {
    // The manual clock gives the simulation its frame time, while the measured durations come from
    // the system clock.
    clock.advance(kFrameTick);
    const render::Instant start = render::SystemClock().now();
    if (auto outcome = runtime.step(); !outcome) return std::unexpected(Error(outcome.error()));
    const render::Instant end = render::SystemClock().now();
    if (i >= kWarmUp) samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  double sum = 0.0;
  for (const double s : samples) sum += s;
  // The p95 index below needs ascending order and exactly 90 samples: 0.95 * 90 = 85.5 rounds up
  // to the 86th smallest, index 85. Changing either iteration constant means changing that index.
  std::sort(samples.begin(), samples.end());
  fmt::print("144x44, CPU update + render, excluding terminal I/O: mean {:.2f} ms / p95 {:.2f} ms\n",
             sum / static_cast<double>(samples.size()), samples[85]);
  std::fflush(stdout);
  return {};
}

}  // namespace vantok::playground::voxel
