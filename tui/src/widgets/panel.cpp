/*
 * Stacks children in a column inside an optional border with padding, a title and a hover effect.
 * `size_spec` estimates from the children's own specs, `measure` asks them again under the real
 * width, and `layout` places them; the three allow for border, padding and gaps alike. The hover
 * effect runs through one animated value, which `update_transitions` drives and `render` reads
 * under the same key to blend the edge.
 */
#include "vantok/tui/widgets/panel.hpp"

#include <algorithm>

#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/layout/flex.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/transition_ctx.hpp"
#include "widgets/fill_cover.hpp"

namespace vantok::tui {
namespace {

constexpr std::string_view kPanelHover = "panel-hover";

// Gaps lie between children, so 4 children with a gap of 1 need 3 cells. The test also keeps
// `count - 1` from wrapping at zero.
std::uint16_t panel_gaps(std::uint16_t gap, std::size_t count) { return count < 2 ? 0 : cells::mul(gap, count - 1); }

}  // namespace

// Keeps two cells free on each side, so the corners and a bit of edge stay visible: a width of 20
// leaves 16 cells for the title, and a width of 4 or less shows none.
void draw_box_title(Chunk& chunk, std::string_view title, const render::Style& style) {
  const std::string cut = text::clip_text_to_width(title, chunk.buffer().metrics(), cells::sub(chunk.area().width, 4));
  if (!cut.empty()) (void)chunk.set_string(2, 0, cut, style);
}

MeasuredSize stacked_content(std::span<const WidgetBox> children, std::uint16_t gap) {
  MeasuredSize size{0, panel_gaps(gap, children.size())};
  for (const WidgetBox& child : children) {
    const SizeSpec spec = child->size_spec();
    size.width = std::max(size.width, spec.content_width);
    size.height = cells::add(size.height, spec.content_height);
  }
  return size;
}

SizeSpec Panel::size_spec() const {
  const MeasuredSize content = stacked_content(children_, gap_);
  return SizeSpec{1.0F, std::nullopt, std::nullopt,
                  cells::add(cells::add(content.width, padding_.left), cells::add(padding_.right, border_cells())),
                  cells::add(cells::add(content.height, padding_.top), cells::add(padding_.bottom, border_cells()))};
}

MeasuredSize Panel::measure(AvailableSize available, const LayoutCtx& ctx) const {
  const std::uint16_t horizontal = cells::add(cells::add(padding_.left, padding_.right), border_cells());
  const std::uint16_t vertical = cells::add(cells::add(padding_.top, padding_.bottom), border_cells());
  // Children are held to the width left inside the frame but not in height, so each can report the
  // height it needs at that width.
  const AvailableSize limits{available.width.less(horizontal), AxisLimit::unbounded()};
  MeasuredSize natural{0, panel_gaps(gap_, children_.size())};
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const Widget& child = *children_[i];
    const MeasuredSize m = child.measure(limits, ctx.child(child_segment(child, i)));
    natural.width = std::max(natural.width, m.width);
    natural.height = cells::add(natural.height, m.height);
  }
  // Two children of 10x2 and 14x3 with a gap of 1, padding of 1 on each side and 2 border cells
  // come to 18x10.
  natural = {cells::add(natural.width, horizontal), cells::add(natural.height, vertical)};
  return measure_preferred(size_hint(), available, natural);
}

LayoutNode Panel::layout(const Rect& area, const LayoutCtx& ctx) const {
  Rect inner = area;
  if (border_) {
    if (area.width < 2 || area.height < 2) return {};
    inner = cells::inset(area);
  }
  // The sum is made in 32 bits so large paddings cannot wrap. Passing this test leaves at least
  // one cell each way, so the subtractions below stay positive. An empty node places no children.
  if (inner.height <= std::uint32_t{padding_.top} + padding_.bottom ||
      inner.width <= std::uint32_t{padding_.left} + padding_.right) {
    return {};
  }
  const Rect content{static_cast<std::uint16_t>(inner.x + padding_.left),
                     static_cast<std::uint16_t>(inner.y + padding_.top),
                     static_cast<std::uint16_t>(inner.width - padding_.left - padding_.right),
                     static_cast<std::uint16_t>(inner.height - padding_.top - padding_.bottom)};
  return LayoutNode{layout_column_children(children_, content, inner, gap_, ctx), {}};
}

bool Panel::update_transitions(TransitionCtx& ctx) const {
  // The value affects nothing but the border, so without a border or hover style there is nothing
  // to animate.
  if (!hover_style_ || !border_) return false;
  return ctx.animate_value(kPanelHover, ctx.is_hover_within() ? 1.0 : 0.0, ctx.tokens[0]);
}

render::Style Panel::fill_style(const Theme& theme) const {
  return convert_style(merge_style(theme.style(PaletteStyle::panel), style_));
}

void Panel::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  ctx.register_area(area);
  const Theme& theme = *ctx.theme;
  const ThemeStyle base = merge_style(theme.style(PaletteStyle::panel), style_);
  ThemeStyle edge = merge_style(base, theme.style(PaletteStyle::border));
  if (border_style_) edge = merge_style(edge, *border_style_);
  if (hover_style_) {
    // Without an animated value the edge jumps straight to 0 or 1. A value of 0.5 lies halfway
    // between the plain and the hover edge.
    const double t = ctx.animated_value(kPanelHover).value_or(ctx.is_hover_within() ? 1.0 : 0.0);
    edge = lerp_style(edge, merge_style(edge, *hover_style_), t);
  }
  const render::Style fill = convert_style(base);
  // A box one cell wide or high has no room for a border. A bordered one stops after the fill,
  // matching `layout`, which places no children there.
  if (!border_ || area.width == 1 || area.height == 1) {
    fill_background(chunk, fill);
    if (border_) return;
  } else {
    const render::Style edge_style = convert_style(edge);
    // The border covers the edge cells; where it hides the fill, only the
    // inside is filled.
    if (widgets::hides_fill(edge_style, fill)) {
      // Skips the outermost cells: in a 4x3 box this writes columns 1 and 2 of row 1.
      for (std::uint16_t y = 1; y + 1 < area.height; ++y) {
        for (std::uint16_t x = 1; x + 1 < area.width; ++x) (void)chunk.set_char(x, y, U' ', fill);
      }
    } else {
      fill_background(chunk, fill);
    }
    draw_border(chunk, *border_, edge_style);
    if (title_) {
      // Has to follow the border, which would otherwise overwrite the title.
      draw_box_title(chunk, *title_, title_style_ ? convert_style(merge_style(edge, *title_style_)) : edge_style);
    }
  }
  render_children(ctx, chunk, *this);
}

}  // namespace vantok::tui
