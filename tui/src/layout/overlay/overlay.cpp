#include "vantok/tui/layout/overlay.hpp"

#include <algorithm>
#include <numeric>

#include "vantok/render/panic.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"

namespace vantok::tui {
namespace {

std::int64_t point_on(std::uint16_t start, std::uint16_t length, int third) {
  return std::int64_t{start} + (third == 0 ? 0 : third == 1 ? length / 2 : length);
}

std::int64_t aligned(std::int64_t at, std::uint16_t length, int third) {
  return at - (third == 0 ? 0 : third == 1 ? length / 2 : length);
}

// The layer measured for an open size: its measure under the area's limits,
// raised to its content size and lowered to its declared size.
MeasuredSize measure_layer(const Widget& child, std::size_t index, const LayerPlacement::Anchored& p,
                           const Rect& area, const LayoutCtx& ctx) {
  const SizeHint hint = child.size_hint();
  const AvailableSize limits{p.width ? AxisLimit::exactly(*p.width) : AxisLimit::at_most(area.width),
                             p.height ? AxisLimit::exactly(*p.height) : AxisLimit::at_most(area.height)};
  MeasuredSize m = child.measure(limits, ctx.child(child_segment(child, index)));
  m.width = std::max(m.width, hint.content_width);
  if (hint.width) m.width = std::min(m.width, *hint.width);
  m.height = std::max(m.height, hint.content_height);
  if (hint.height) m.height = std::min(m.height, *hint.height);
  return m;
}

Rect anchored_rect(const Widget& child, std::size_t index, const LayerPlacement::Anchored& p, const Rect& area,
                   const LayoutCtx& ctx) {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  if (p.width && p.height) {
    width = *p.width;
    height = *p.height;
  } else {
    const MeasuredSize m = measure_layer(child, index, p, area, ctx);
    width = p.width.value_or(m.width);
    height = p.height.value_or(m.height);
  }
  width = std::min(width, area.width);
  height = std::min(height, area.height);

  const Rect reference = p.rect ? Rect{cells::add(area.x, p.rect->x), cells::add(area.y, p.rect->y), p.rect->width,
                                       p.rect->height}
                                : area;
  const auto anchor = static_cast<int>(p.anchor);
  const auto align = static_cast<int>(p.align);
  std::int64_t left = aligned(point_on(reference.x, reference.width, anchor % 3), width, align % 3);
  std::int64_t top = aligned(point_on(reference.y, reference.height, anchor / 3), height, align / 3);
  left = std::max<std::int64_t>(left + p.offset_x, 0);
  top = std::max<std::int64_t>(top + p.offset_y, 0);

  // Kept inside the area without changing the size.
  const std::int64_t max_left = std::int64_t{area.x} + (area.width - width);
  const std::int64_t max_top = std::int64_t{area.y} + (area.height - height);
  left = std::clamp<std::int64_t>(left, area.x, std::min<std::int64_t>(max_left, 0xFFFF));
  top = std::clamp<std::int64_t>(top, area.y, std::min<std::int64_t>(max_top, 0xFFFF));
  return Rect{static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top), width, height};
}

bool overlaps(const Rect& r, const Rect& area) {
  return r.right() > area.x && area.right() > r.x && r.bottom() > area.y && area.bottom() > r.y;
}

}  // namespace

std::optional<ChildPlacement> place_overlay_layer(const Overlay& overlay, const Rect& area, std::size_t index,
                                                  const LayoutCtx& ctx) {
  const auto children = overlay.children();
  const auto placements = overlay.placements();
  if (index >= children.size() || index >= placements.size()) {
    panic("overlay layer {} out of range: {} children, {} placements", index, children.size(), placements.size());
  }
  const auto* anchored = std::get_if<LayerPlacement::Anchored>(&placements[index].form);
  const Rect rect = anchored ? anchored_rect(*children[index], index, *anchored, area, ctx) : area;
  if (!overlaps(rect, area)) return std::nullopt;
  return ChildPlacement{index, rect};
}

void Overlay::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.is_empty() || children_.empty()) return;
  ctx.register_area(area);
  render_children(ctx, chunk, *this);
}

LayoutNode Overlay::layout(const Rect& area, const LayoutCtx& ctx) const {
  LayoutNode node;
  if (children_.empty()) return node;
  node.placements.push_back(ChildPlacement{0, area});
  std::vector<std::size_t> order(children_.size() - 1);
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return z_[a] < z_[b]; });
  for (std::size_t index : order) {
    if (auto placement = place_overlay_layer(*this, area, index, ctx)) node.placements.push_back(*placement);
  }
  return node;
}

SizeSpec Overlay::size_spec() const {
  return children_.empty() ? SizeSpec{std::nullopt, std::nullopt, std::nullopt, 0, 0} : children_[0]->size_spec();
}

MeasuredSize Overlay::measure(AvailableSize available, const LayoutCtx& ctx) const {
  if (children_.empty()) return {};
  const Widget& base = *children_[0];
  return base.measure(available, ctx.child(child_segment(base, 0)));
}

FocusPolicy Overlay::focus_policy() const {
  return focus_scope_ ? FocusPolicy::scope(*focus_scope_) : FocusPolicy::none();
}

}  // namespace vantok::tui
