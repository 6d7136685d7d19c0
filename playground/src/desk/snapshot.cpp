/*
 * Renders the desk without a terminal and writes the result as an SVG picture. save_desk_snapshot
 * pins the animation times, steps a runtime on a hand-moved clock, and passes the finished frame
 * to desk_svg. That walks the cell buffer twice, for backgrounds and then glyphs, with one shared
 * cell style. The file is written last, so a failed step leaves no output behind.
 */
#include "desk/snapshot.hpp"

#include <chrono>
#include <cstdio>
#include <iterator>

#include <fmt/format.h>
#include <vantok/render/text.hpp>
#include <vantok/tui/runtime/clock.hpp>

#include "desk/app.hpp"
#include "common/output_file.hpp"
#include "common/outside_text.hpp"
#include "common/svg_cells.hpp"

namespace vantok::playground::desk {
namespace {

constexpr std::uint16_t kColumns = 120;
constexpr std::uint16_t kRows = 44;
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kMargin = 16;
constexpr int kBaselineDrop = 16;  // from the cell top to its text baseline
constexpr std::string_view kBackground = "#0f161d";
constexpr std::string_view kForeground = "#e2ebeb";
// Braille as fine dots, text in the face its characters need.
constexpr SvgCellStyle kSvgCells{
    .width = kCellWidth,
    .height = kCellHeight,
    .baseline = kBaselineDrop,
    .background = {kBackground, kBackground},
    .foreground = {kForeground, kForeground},
    .braille_dot_radius = 0.95,
    .font_per_text = true,
};

}  // namespace

std::string desk_svg(const render::Buffer& frame) {
  const int columns = frame.width();
  // The margin counts on both sides: 120 columns give 120 * 10 + 32 = 1232 pixels, and 44 rows
  // give 44 * 20 + 32 = 912.
  const int width = columns * kCellWidth + 2 * kMargin;
  const int height = frame.height() * kCellHeight + 2 * kMargin;
  std::string out = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}">)"
      R"(<rect width="100%" height="100%" fill="{2}"/><g font-family="DejaVu Sans Mono,monospace" font-size="16">)",
      width, height, kBackground);
  const auto cells = frame.cells();
  // Cells are stored row by row. With 120 columns, index 121 is column 1 of row 1, at x = 26 and y
  // = 36. The integer division has to happen before the multiplication by the cell height.
  const auto origin = [columns](std::size_t i) {
    return std::pair(static_cast<int>(i) % columns * kCellWidth + kMargin,
                     static_cast<int>(i) / columns * kCellHeight + kMargin);
  };
  // SVG paints in document order, so all backgrounds go first; otherwise a cell's background could
  // cover a glyph that reaches over from its neighbour.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto [x, y] = origin(i);
    append_svg_background(out, cells[i], x, y, kSvgCells);
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].is_continuation()) continue;  // covered by the wide glyph to its left
    const auto [x, y] = origin(i);
    append_svg_glyph(out, cells[i], x, y, kSvgCells);
  }
  out += "</g></svg>";
  return out;
}

Result save_desk_snapshot(const std::string& path, DeskApp app) {
  app.clock = 3.0;
  app.uptime = 3.0;
  app.motion_time = 3.0;
  app.desk.scene_time = 3.0;
  // Time moves only where advance is called, so the frame doesn't depend on how fast the machine
  // is.
  const tui::ManualClock clock;
  DeskRuntime runtime = build_desk(desk_builder(std::move(app)).clock(clock));
  runtime.resize(kColumns, kRows);
  if (auto stepped = runtime.step(); !stepped) return std::unexpected(Error(stepped.error()));
  // Two seconds pass between the steps, so effects that begin with the first step are caught well
  // under way or finished in the second.
  clock.advance(std::chrono::seconds(2));
  if (auto stepped = runtime.step(); !stepped) return std::unexpected(Error(stepped.error()));
  if (Result written = write_file_atomically(path, desk_svg(runtime.frame())); !written) return written;
  fmt::print("Wrote {}\n", outside_text(path, kUnquoted));
  std::fflush(stdout);
  return {};
}

}  // namespace vantok::playground::desk
