#pragma once
// Widgets that show a plot: the raster is drawn at exactly the pixels of the
// cells the widget covers and placed through a raster canvas. `PlotPanel`
// grows to fill (grid panels); `PlotOutput` is the notebook's 70 × 14
// preview, keyed "output".

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "function_plotter/plot/plot.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::playground::function_plotter {

// What both widgets hold.
struct PlotView {
  std::shared_ptr<const Plot> plot;
  PlotBounds bounds;
  double angle = 0;
  std::uint16_t cell_width = 8;
  std::uint16_t cell_height = 16;
  // Blank cells over the whole area instead of the picture.
  bool blank = false;
};

// Draws the view over the area assigned to the widget (else the chunk's).
void render_plot_view(const PlotView& view, render::Chunk& chunk, const tui::RenderCtx& ctx);

class PlotPanel final : public tui::WidgetOf<PlotPanel> {
 public:
  explicit PlotPanel(PlotView view) : view_(std::move(view)) {}
  void render(render::Chunk& chunk, const tui::RenderCtx& ctx) const override { render_plot_view(view_, chunk, ctx); }
  tui::SizeSpec size_spec() const override { return tui::SizeSpec::fill(); }
  tui::SizeHint size_hint() const override { return tui::SizeHint::from_spec(size_spec()); }
  tui::SizeHint size_hint_in(const tui::LayoutCtx&) const override { return size_hint(); }

 private:
  PlotView view_;
};

class PlotOutput final : public tui::WidgetOf<PlotOutput> {
 public:
  explicit PlotOutput(PlotView view) : view_(std::move(view)) {}
  void render(render::Chunk& chunk, const tui::RenderCtx& ctx) const override { render_plot_view(view_, chunk, ctx); }
  tui::SizeSpec size_spec() const override { return tui::SizeSpec{std::nullopt, 70, 14, 1, 14}; }
  tui::SizeHint size_hint() const override { return tui::SizeHint::from_spec(size_spec()); }
  tui::SizeHint size_hint_in(const tui::LayoutCtx&) const override { return size_hint(); }
  // 70 wide unless limited (at least 1); always 14 high.
  tui::MeasuredSize measure(tui::AvailableSize available, const tui::LayoutCtx&) const override {
    return {std::max<std::uint16_t>(available.width.resolve(70), 1), 14};
  }
  std::optional<std::string_view> key() const override { return "output"; }

 private:
  PlotView view_;
};

}  // namespace vantok::playground::function_plotter
