/*
 * Sizes, lays out and paints a framed box whose children are stacked in a column. The size request
 * adds padding and frame around the children, and layout takes the same amounts off again before
 * placing them.
 */
#include "vantok/tui/widgets/dialog.hpp"

#include <algorithm>

#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/layout/flex.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widgets/panel.hpp"

namespace vantok::tui {

SizeSpec Dialog::size_spec() const {
  const MeasuredSize content = stacked_content(children_, gap_);
  // Content 40 wide with padding of 2 on each side asks for 40 + 4 + 2 = 46, while content 10 wide
  // is raised from 16 to 32. A set width_ or height_ replaces the result, even below these
  // minimums.
  const std::uint16_t w =
      std::max<std::uint16_t>(32, cells::add(cells::add(content.width, padding_.left), cells::add(padding_.right, 2)));
  const std::uint16_t h =
      std::max<std::uint16_t>(7, cells::add(cells::add(content.height, padding_.top), cells::add(padding_.bottom, 2)));
  return SizeSpec{std::nullopt, width_, height_, width_.value_or(w), height_.value_or(h)};
}

FocusPolicy Dialog::focus_policy() const { return FocusPolicy::scope(focus_scope_); }

LayoutNode Dialog::layout(const Rect& area, const LayoutCtx& ctx) const {
  // Smaller areas have no room for both frame edges, so no child is placed; render stops at the
  // same limit.
  if (area.width < 2 || area.height < 2) return {};
  const Rect inner = cells::inset(area);
  const Rect content{cells::add(inner.x, padding_.left), cells::add(inner.y, padding_.top),
                     cells::sub(cells::sub(inner.width, padding_.left), padding_.right),
                     cells::sub(cells::sub(inner.height, padding_.top), padding_.bottom)};
  return LayoutNode{layout_column_children(children_, content, content, gap_, ctx), {}};
}

void Dialog::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width < 2 || area.height < 2) return;
  ctx.register_area(area);
  const ThemeStyle base = merge_style(ctx.theme->style(PaletteStyle::card), style_);
  const render::Style edge = convert_style(merge_style(base, ctx.theme->style(PaletteStyle::border_focused)));
  // Order matters: the fill would erase anything drawn earlier, the title goes over the border,
  // and the children come last.
  fill_background(chunk, convert_style(base));
  draw_border(chunk, border_, edge);
  if (title_) draw_box_title(chunk, *title_, edge);
  render_children(ctx, chunk, *this);
}

LayoutNode single_child_layout(const Rect& area) { return LayoutNode{{ChildPlacement{0, area}}, {}}; }

void RootFrame::render(Chunk& chunk, const RenderCtx& ctx) const { render_children(ctx, chunk, *this); }

}  // namespace vantok::tui
