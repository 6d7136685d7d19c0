/*
 * Arranges children in a row or column inside padding and an optional border, and reports,
 * measures and draws the result. size_spec and measure add the children up along the main axis and
 * take the largest across it, while layout turns a real area into placements. render paints the
 * background, then the border, then the children, so later steps draw over earlier ones. To avoid
 * painting cells twice, it first looks in the layout cache for child rectangles that will be
 * covered anyway; collect_hidden and collect_child recurse into each other for this, and
 * fill_outside paints the rest.
 */
#include "vantok/tui/widgets/container.hpp"

#include <algorithm>

#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/small_vector.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widgets/panel.hpp"
#include "widgets/fill_cover.hpp"

namespace vantok::tui {
namespace {


using Rects = SmallVector<Rect, 16>;

// Declared ahead because collect_child calls it for nested containers. The path must name the
// widget whose children are examined, since the cache is looked up by path and area.
void collect_hidden(const RenderCtx& ctx, const Widget& widget, WidgetPath& path, const Rect& area,
                    const render::Style& fill, Rects& hidden);

// Adds `area` when `widget`, drawn there without a transition, first covers
// all of it with a fill that hides `fill` (the ready-made opaque widgets);
// for a container that draws nothing of its own, the parts its children
// cover so.
void collect_child(const RenderCtx& ctx, const Widget& widget, WidgetPath& path, const Rect& area,
                   const render::Style& fill, Rects& hidden) {
  if (widget.layout_transition() || widget.shared_transition() != nullptr) return;
  const Widget* w = &widget;
  if (const auto* boxed = dynamic_cast<const BoxedWidget*>(w)) w = &boxed->inner();
  // The answer for a panel rests on its own fill alone; its children are not searched when that
  // fill does not hide the one below.
  if (const auto* panel = dynamic_cast<const Panel*>(w)) {
    if (widgets::hides_fill(panel->fill_style(*ctx.theme), fill)) hidden.push_back(area);
    return;
  }
  const auto* container = dynamic_cast<const Container*>(w);
  // An unknown widget type makes no promise about its cells, so the fill below it is kept.
  if (container == nullptr) return;
  if (container->style.bg) {
    // render gives up before filling when a bordered container is this small, so nothing would
    // cover the area.
    if (container->border && (area.width < 2 || area.height < 2)) return;
    // Must be the same merge as the fill in render. If the two drift apart, cells may be left out
    // that the child does not really cover.
    const ThemeStyle own = merge_style(ctx.theme->style(PaletteStyle::base), container->style);
    if (widgets::hides_fill(convert_style(own), fill)) hidden.push_back(area);
    return;
  }
  if (!container->border) collect_hidden(ctx, *container, path, area, fill, hidden);
}

// The rectangles of `widget`'s children, laid out in `area`, that the
// children cover with fills hiding `fill` before anything else draws there:
// only children whose rectangle no other child's overlaps.
void collect_hidden(const RenderCtx& ctx, const Widget& widget, WidgetPath& path, const Rect& area,
                    const render::Style& fill, Rects& hidden) {
  // With no cache, or no entry for this path and area, nothing is reported and the caller paints
  // its full background.
  if (ctx.layout_cache == nullptr) return;
  const SharedLayoutNode node = ctx.layout_cache->peek(path, area);
  if (!node) return;
  const auto children = widget.children();
  const auto& placements = node->placements;
  // The overlap test below compares each pair, so this caps it at 64 * 64 checks; larger
  // containers just lose the saving.
  if (placements.size() > 64) return;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const Rect& r = placements[i].rect;
    if (placements[i].index >= children.size() || r.is_empty()) continue;
    // A child that reaches past the area is not counted.
    if (r.x < area.x || r.y < area.y || r.right() > area.right() || r.bottom() > area.bottom()) continue;
    bool alone = true;
    for (std::size_t j = 0; alone && j < placements.size(); ++j) {
      // Empty rectangles draw nothing and do not count as overlap.
      alone = j == i || placements[j].rect.is_empty() || !r.intersection(placements[j].rect);
    }
    if (!alone) continue;
    const Widget& child = *children[placements[i].index];
    // Pushed and popped around each child, so the path is back at the parent before the next
    // sibling is tried.
    path.push(child_segment(child, placements[i].index));
    collect_child(ctx, child, path, r, fill, hidden);
    path.pop();
  }
}

// Fills the chunk but the (buffer) rectangles of `hidden`, row by row.
void fill_outside(Chunk& chunk, const render::Style& style, const Rects& hidden) {
  const Rect area = chunk.area();
  // x and y are relative to the chunk, while the hidden rectangles use buffer positions, hence the
  // added area origin.
  for (std::uint16_t y = 0; y < area.height; ++y) {
    const std::uint32_t row = std::uint32_t{area.y} + y;
    for (std::uint16_t x = 0; x < area.width;) {
      const std::uint32_t column = std::uint32_t{area.x} + x;
      const Rect* under = nullptr;
      for (const Rect& r : hidden) {
        if (r.y <= row && row < r.bottom() && r.x <= column && column < r.right()) {
          under = &r;
          break;
        }
      }
      if (under != nullptr) {
        // Jumps to the first column after the rectangle: with area.x = 5 and a rectangle over
        // columns 8 to 11, x goes from 3 to 7. The column lies left of right(), so x grows each
        // time and the loop ends.
        x = static_cast<std::uint16_t>(under->right() - area.x);
        continue;
      }
      (void)chunk.set_char(x, y, U' ', style);
      ++x;
    }
  }
}

}  // namespace

std::optional<std::string_view> Container::key() const {
  return stable_key ? std::optional<std::string_view>(*stable_key) : std::nullopt;
}

FocusPolicy Container::focus_policy() const {
  return focus_scope ? FocusPolicy::scope(*focus_scope) : FocusPolicy::none();
}

SizeSpec Container::size_spec() const {
  const std::uint16_t horizontal = cells::add(cells::add(padding.left, padding.right), border_cells());
  const std::uint16_t vertical = cells::add(cells::add(padding.top, padding.bottom), border_cells());
  // Without children only padding and border remain. Returning here also keeps size() - 1 below
  // from wrapping.
  if (children_list.empty()) return SizeSpec{std::nullopt, horizontal, vertical, horizontal, vertical};

  std::uint16_t sum = 0;
  std::uint16_t largest = 0;
  const bool row = direction == FlexDirection::Row;
  for (const WidgetBox& child : children_list) {
    const SizeSpec spec = child->size_spec();
    sum = cells::add(sum, row ? spec.content_width : spec.content_height);
    largest = std::max(largest, row ? spec.content_height : spec.content_width);
  }
  // Gaps lie only between children: three children with a gap of 2 give 4. The product is capped
  // at 0xFFFF before it is narrowed.
  const auto gaps = static_cast<std::uint32_t>(gap) * (children_list.size() - 1);
  const std::uint16_t main = cells::add(sum, static_cast<std::uint32_t>(std::min<std::uint64_t>(gaps, 0xFFFF)));
  if (row) {
    // A row has a fixed height and takes its width from the layout.
    const std::uint16_t height = cells::add(largest, vertical);
    return SizeSpec{std::nullopt, std::nullopt, height, cells::add(main, horizontal), height};
  }
  return SizeSpec{1.0F, std::nullopt, std::nullopt, cells::add(largest, horizontal), cells::add(main, vertical)};
}

MeasuredSize Container::measure(AvailableSize available, const LayoutCtx& ctx) const {
  const std::uint16_t horizontal = cells::add(cells::add(padding.left, padding.right), border_cells());
  const std::uint16_t vertical = cells::add(cells::add(padding.top, padding.bottom), border_cells());
  const bool row = direction == FlexDirection::Row;
  // The main axis is left unbounded so that children report their natural length; the cross axis
  // is limited to what padding and border leave.
  const AvailableSize limits = row ? AvailableSize{AxisLimit::unbounded(), available.height.less(vertical)}
                                   : AvailableSize{available.width.less(horizontal), AxisLimit::unbounded()};
  std::uint16_t main = 0;
  std::uint16_t cross = 0;
  if (!children_list.empty()) {
    main = static_cast<std::uint16_t>(std::min<std::uint64_t>(std::uint64_t{gap} * (children_list.size() - 1), 0xFFFF));
  }
  for (std::size_t i = 0; i < children_list.size(); ++i) {
    const Widget& child = *children_list[i];
    const MeasuredSize m = child.measure(limits, ctx.child(child_segment(child, i)));
    // In a row with a gap of 1, children of 5x1 and 7x3 cells give main = 1 + 5 + 7 = 13 and cross
    // = 3.
    main = cells::add(main, row ? m.width : m.height);
    cross = std::max(cross, row ? m.height : m.width);
  }
  const MeasuredSize natural{cells::add(row ? main : cross, horizontal), cells::add(row ? cross : main, vertical)};
  return measure_preferred(size_hint(), available, natural);
}

LayoutNode Container::layout(const Rect& area, const LayoutCtx& ctx) const {
  Rect inner = area;
  if (border) {
    if (area.width < 2 || area.height < 2) return {};
    inner = Rect{static_cast<std::uint16_t>(area.x + 1), static_cast<std::uint16_t>(area.y + 1),
                 static_cast<std::uint16_t>(area.width - 2), static_cast<std::uint16_t>(area.height - 2)};
  }
  // At least one content cell must remain: an inner height of 4 with padding of 2 above and 2
  // below yields an empty layout. It also keeps the subtractions below from going negative.
  if (std::uint32_t{padding.top} + padding.bottom >= inner.height ||
      std::uint32_t{padding.left} + padding.right >= inner.width) {
    return {};
  }
  const Rect content{static_cast<std::uint16_t>(inner.x + padding.left), static_cast<std::uint16_t>(inner.y + padding.top),
                     static_cast<std::uint16_t>(inner.width - padding.left - padding.right),
                     static_cast<std::uint16_t>(inner.height - padding.top - padding.bottom)};
  auto rects = layout_flex_children(children_list, content, direction, gap, align, justify, ctx);
  if (!rects) return {};
  return LayoutNode{flex_placements(*rects, inner), {}};
}

void Container::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  const ThemeStyle& base = ctx.theme->style(PaletteStyle::base);
  const ThemeStyle fill = merge_style(base, style);
  // The container's own style is merged last, so it overrides the theme's border style.
  const ThemeStyle frame = merge_style(merge_style(base, ctx.theme->style(PaletteStyle::border)), style);
  if (border && (area.width < 2 || area.height < 2)) return;
  // Without a background of its own, a container other than the root leaves the cells as they
  // were, so what lies below shows through.
  if (style.bg || ctx.id.is_root()) {
    // Left out where the children lay fills over it that hide it.
    const render::Style fill_style = convert_style(fill);
    Rects hidden;
    if (!border) {
      // A copy, because the search pushes and pops segments while ctx is const.
      WidgetPath path = ctx.path;
      collect_hidden(ctx, *this, path, area, fill_style, hidden);
    }
    if (hidden.empty()) {
      fill_background(chunk, fill_style);
    } else {
      fill_outside(chunk, fill_style, hidden);
    }
  }
  if (border) draw_border(chunk, *border, convert_style(frame));
  const std::uint16_t inner_height = area.height - border_cells();
  const std::uint16_t inner_width = area.width - border_cells();
  // The same condition as in layout, which places no children when it fails.
  if (inner_height > std::uint32_t{padding.top} + padding.bottom &&
      inner_width > std::uint32_t{padding.left} + padding.right) {
    render_children(ctx, chunk, *this);
  }
}

}  // namespace vantok::tui
