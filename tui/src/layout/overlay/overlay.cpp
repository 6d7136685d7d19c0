/*
 * Stacks layers over a base widget that fills the area and alone decides the measured size.
 * Children, placements and z values are parallel vectors with the base at index 0, so anything
 * that adds a child must extend all three. Layout lists the base first and then the layers by
 * rising z, computing a rectangle for each from its placement, and skips those that get none.
 * Rendering leaves the drawing to render_children.
 */
#include "vantok/tui/layout/overlay.hpp"

#include <algorithm>
#include <numeric>

#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/render_ctx.hpp"

namespace vantok::tui {
namespace {

// A layer may use this same value and still come after the base, because sorting leaves index 0
// out.
constexpr std::int16_t kBaseZ = -32768;


// The common form of both anchored placements, so one calculation serves them. The anchor names a
// point of the reference, align the point of the layer put there, and an unset size means the
// measured one.
struct Anchoring {
  std::optional<std::uint16_t> width;
  std::optional<std::uint16_t> height;
  Rect reference;
  std::int16_t offset_x;
  std::int16_t offset_y;
  LayerAnchor anchor;
  LayerAnchor align;
};

// A point of the reference rectangle: its left edge, middle or right edge
// (by the anchor's column), top, middle or bottom (by its row).
std::int64_t anchor_x(LayerAnchor a, const Rect& r) {
  const std::int64_t x = r.x;
  // The enumerator's value is read as row * 3 + column: 5 is column 2 of row 1, the middle of the
  // right edge. Reordering the enumerators would move layers.
  switch (static_cast<int>(a) % 3) {
    case 0: return x;
    case 1: return x + r.width / 2;
    default: return x + r.width;
  }
}
std::int64_t anchor_y(LayerAnchor a, const Rect& r) {
  const std::int64_t y = r.y;
  switch (static_cast<int>(a) / 3) {
    case 0: return y;
    case 1: return y + r.height / 2;
    default: return y + r.height;
  }
}
// Where the layer's own edge goes so that its `align` point lies at p.
std::int64_t aligned(int part, std::int64_t p, std::uint16_t size) {
  switch (part) {
    case 0: return p;
    // Half the size rounds down, so a width of 5 centred on 10 starts at 8.
    case 1: return p - size / 2;
    default: return p - size;
  }
}

// Moves a position into [lo, lo + max(extent − size, 0)] without changing
// the size.
std::uint16_t clamp_into(std::int64_t pos, std::uint16_t lo, std::uint16_t extent, std::uint16_t size) {
  // An area at 10 with extent 20 lets a layer of size 6 start between 10 and 24. A layer as large
  // as the area has no room and is pinned to its start.
  const std::uint16_t room = extent > size ? static_cast<std::uint16_t>(extent - size) : 0;
  const std::int64_t hi = cells::add(lo, room);
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(pos, lo, hi));
}

}  // namespace

std::vector<std::size_t> sort_layers_by_z(std::span<const std::int16_t> z) {
  // The size test keeps an empty list from wrapping around. For z values of base, 5, 1, 5 the
  // order is 2, 1, 3: equal layers keep the order in which they were added.
  std::vector<std::size_t> order(z.size() > 1 ? z.size() - 1 : 0);
  std::iota(order.begin(), order.end(), std::size_t{1});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return z[a] < z[b]; });
  return order;
}

Overlay::Overlay(WidgetBox base) {
  children_.push_back(std::move(base));
  layers_.push_back(LayerPlacement::fill());
  z_values_.push_back(kBaseZ);
}

// Returns a reference to this same object for chaining, so the result must be moved into an
// Overlay before a temporary at the start of the chain ends.
Overlay&& Overlay::layer(WidgetBox widget, LayerPlacement placement, std::int16_t z) && {
  children_.push_back(std::move(widget));
  layers_.push_back(placement);
  z_values_.push_back(z);
  return std::move(*this);
}

Overlay&& Overlay::key(std::string k) && {
  key_ = std::move(k);
  return std::move(*this);
}

Overlay&& Overlay::focus_scope(FocusScope scope) && {
  focus_scope_ = std::move(scope);
  return std::move(*this);
}

// A moved-from overlay has no children; it declares, measures, lays out and
// draws nothing.
SizeSpec Overlay::size_spec() const { return children_.empty() ? SizeSpec{} : children_.front()->size_spec(); }

MeasuredSize Overlay::measure(AvailableSize available, const LayoutCtx& ctx) const {
  if (children_.empty()) return {0, 0};
  const Widget& base = *children_.front();
  return base.measure(available, ctx.child(child_segment(base, 0)));
}

void Overlay::render(Chunk& chunk, const RenderCtx& ctx) const {
  if (chunk.area().is_empty() || children_.empty()) return;
  ctx.register_area(chunk.area());
  render_children(ctx, chunk, *this);
}

LayoutNode Overlay::layout(const Rect& area, const LayoutCtx& ctx) const {
  LayoutNode node;
  if (children_.empty()) return node;
  node.placements.push_back({0, area});
  for (std::size_t index : sort_layers_by_z(z_values_)) {
    // The index still names the child, although sorting and skipped layers make it differ from the
    // position in the list.
    if (std::optional<Rect> rect = layer_rect(index, area, ctx)) node.placements.push_back({index, *rect});
  }
  return node;
}

std::optional<Rect> Overlay::layer_rect(std::size_t index, const Rect& area, const LayoutCtx& ctx) const {
  Anchoring a{};
  if (const auto* p = std::get_if<LayerPlacement::Anchored>(&layers_[index].value)) {
    a = {p->width, p->height, area, p->offset_x, p->offset_y, p->anchor, p->align};
  } else if (const auto* p = std::get_if<LayerPlacement::AnchoredTo>(&layers_[index].value)) {
    // Positions saturate at the edge of the cell space instead of wrapping.
    const Rect reference{cells::add(area.x, p->rect.x), cells::add(area.y, p->rect.y), p->rect.width, p->rect.height};
    // The given rectangle is relative to the area: x 4 in an area at 10 becomes 14.
    a = {p->width, p->height, reference, p->offset_x, p->offset_y, p->anchor, p->align};
  } else {
    // The remaining placement kind covers the whole area and needs no measuring.
    return area.is_empty() ? std::nullopt : std::optional(area);
  }

  // The measured size, within the content size and the preferred size.
  const Widget& child = *children_[index];
  const SizeHint hint = child.size_hint();
  const AvailableSize limits{a.width ? AxisLimit::exactly(*a.width) : AxisLimit::at_most(area.width),
                             a.height ? AxisLimit::exactly(*a.height) : AxisLimit::at_most(area.height)};
  MeasuredSize m = child.measure(limits, ctx.child(child_segment(child, index)));
  // Raised first and lowered afterwards, so a preferred size below the content size wins: content
  // 12 and preferred 10 give 10.
  m.width = std::max(m.width, hint.content_width);
  m.height = std::max(m.height, hint.content_height);
  if (hint.width) m.width = std::min(m.width, *hint.width);
  if (hint.height) m.height = std::min(m.height, *hint.height);
  // An explicit size overrides the measured one, and the area caps both.
  const std::uint16_t width = std::min(a.width.value_or(m.width), area.width);
  const std::uint16_t height = std::min(a.height.value_or(m.height), area.height);

  // Signed 64-bit arithmetic lets a negative offset go below zero without wrapping before the max.
  // In a 40-wide area at 0, a 10-wide layer with right anchor, right align and offset -2 starts at
  // 40 - 10 - 2 = 28.
  const std::int64_t left =
      std::max<std::int64_t>(aligned(static_cast<int>(a.align) % 3, anchor_x(a.anchor, a.reference), width) + a.offset_x, 0);
  const std::int64_t top =
      std::max<std::int64_t>(aligned(static_cast<int>(a.align) / 3, anchor_y(a.anchor, a.reference), height) + a.offset_y, 0);
  const Rect rect{clamp_into(left, area.x, area.width, width), clamp_into(top, area.y, area.height, height), width, height};
  // An area without width or height yields no layer: its rectangle ends where the area starts, and
  // the comparisons are strict.
  const bool overlaps = rect.right() > area.x && area.right() > rect.x && rect.bottom() > area.y && area.bottom() > rect.y;
  return overlaps ? std::optional(rect) : std::nullopt;
}

}  // namespace vantok::tui
