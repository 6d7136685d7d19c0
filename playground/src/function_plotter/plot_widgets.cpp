/*
 * Draws a plot view into terminal cells: it finds the area, converts it to pixels, has the plot
 * rendered at that size and passes the raster to a canvas widget. Oversized pictures and failed
 * renders put a message in the area instead.
 */
#include "function_plotter/plot_widgets.hpp"

#include <fmt/format.h>

#include "vantok/render/buffer.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/widgets/raster_canvas.hpp"

namespace vantok::playground::function_plotter {
namespace {

// Prefers the non-empty area recorded under this widget's path; without shared state or such a
// record, the chunk's own area is used.
render::Rect assigned_area(const render::Chunk& chunk, const tui::RenderCtx& ctx) {
  if (ctx.shared != nullptr) {
    auto records = ctx.shared->records.borrow();
    if (auto it = records->find(ctx.path); it != records->end() && !it->second.drawn.is_empty()) {
      return it->second.drawn;
    }
  }
  return chunk.area();
}

}  // namespace

void render_plot_view(const PlotView& view, render::Chunk& chunk, const tui::RenderCtx& ctx) {
  const render::Rect area = assigned_area(chunk, ctx);
  if (area.width == 0 || area.height == 0) return;
  if (view.blank) {
    chunk.fill(area.x, area.y, area.width, area.height, U' ', render::Style{});
    return;
  }
  // 70 × 14 cells of 8 × 16 pixels give 560 × 224.
  const std::uint32_t width = std::uint32_t{area.width} * view.cell_width;
  const std::uint32_t height = std::uint32_t{area.height} * view.cell_height;
  // The product is taken in 64 bits, since two 32-bit sides can exceed 32 bits and wrap to a small
  // number.
  if (std::uint64_t{width} * height > render::kMaxRasterFramePixels) {
    // No frame shows a picture this large: the time to draw it is spared
    // and the window's next size draws it again.
    const tui::RasterCanvas canvas(tui::RasterCanvas::Drawn{});
    (void)canvas.draw_error(chunk, area, "the window is too large for the graph");
    return;
  }
  auto raster = view.plot->render(view.bounds, width, height, view.angle);
  if (!raster) {
    const tui::RasterCanvas canvas(tui::RasterCanvas::Drawn{});
    (void)canvas.draw_error(chunk, area,
                            fmt::format("graph allocation failed: {}", tui::raster_error_text(raster.error())));
    return;
  }
  const tui::RasterCanvas canvas(std::move(*raster));
  canvas.render(chunk, ctx);
}

}  // namespace vantok::playground::function_plotter
