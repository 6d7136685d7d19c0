/*
 * Lays out a row or column of widgets by handing them to the layout engine as leaves and turning
 * the engine's float boxes back into whole-cell rectangles. Each child's size hint becomes an item
 * style, and the engine calls back into the widget's measure while it computes. The resulting
 * rectangles keep the order of the children, so the placement functions can use a position in that
 * list as the child index after clipping. An engine failure is logged and returned as a value, and
 * the column path then stacks the children itself.
 */
#include "vantok/tui/layout/flex.hpp"

#include <algorithm>
#include <cmath>

#include "vantok/render/log.hpp"

namespace vantok::tui {
namespace {

namespace engine = layout::engine;
using engine::Dimension;

constexpr log::Target kTarget{"tui::layout", "vantok_tui::layout::flex"};

Dimension cells(std::uint16_t v) { return Dimension::length(v); }

// NaN, infinities, zero and negatives fail here and become 0 cells before clamp_cell runs. A NaN
// would pass through std::clamp unchanged and make the integer cast undefined.
bool valid(float v) { return std::isfinite(v) && v > 0; }
std::uint16_t clamp_cell(float v) { return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 65535.0f)); }

// An engine box edge as a cell offset inside an extent.
std::uint16_t edge(float v, bool round_up, std::uint16_t extent) {
  if (!valid(v)) return 0;
  // Near edges round down and far edges round up, so a box from 2.3 to 5.6 covers cells 2 up to 6.
  // The min holds an overflowing box inside the extent.
  return std::min(clamp_cell(round_up ? std::ceil(v) : std::floor(v)), extent);
}

// A limit handed to a child's measure: the engine's known size, else its
// definite space, else none.
AxisLimit axis_limit(std::optional<float> known, const engine::AvailableSpace& available) {
  // Limits round down, so 7.9 cells of space offers a child at most 7. A value that is not finite
  // and positive becomes a limit of 0, not an unbounded one.
  auto value = [](float v) { return valid(v) ? clamp_cell(std::floor(v)) : std::uint16_t{0}; };
  if (known) return AxisLimit::exactly(value(*known));
  if (available.cells) return AxisLimit::at_most(value(*available.cells));
  return AxisLimit::unbounded();
}

// What the measure callback needs for one leaf. The widget pointer does not own its target, so the
// children must outlive the layout call.
struct Child {
  const Widget* widget;
  LayoutCtx ctx;
  SizeHint hint;
};

// Raised to the content size, lowered to the declared size.
std::uint16_t bounded(std::uint16_t measured, std::uint16_t content, std::optional<std::uint16_t> declared) {
  // The declared size is applied last and wins over larger content: measured 3, content 10 and
  // declared 8 give 8.
  const std::uint16_t v = std::max(measured, content);
  return declared ? std::min(v, *declared) : v;
}

}  // namespace

engine::ItemStyle flex_leaf_style(const SizeHint& h, bool row, std::optional<AlignItems> align) {
  // A missing alignment counts as stretch, so the cross axis fills the container unless the hint
  // sets a size there.
  const bool fills_cross = !align || *align == AlignItems::Stretch;
  // A declared size equal to the content size is fixed; another one only bounds.
  auto exact = [](std::optional<std::uint16_t> fixed, std::optional<std::uint16_t> declared, std::uint16_t content) {
    if (fixed) return std::optional(cells(*fixed));
    // Content 12 with a declared 20 becomes automatic, held between 12 and 20 by the minimum and
    // maximum set below. Returning automatic instead of no value also keeps the cross-axis
    // fallback from replacing it with 100 percent.
    if (declared) return *declared == content ? std::optional(cells(*declared)) : std::optional(Dimension::automatic());
    return std::optional<Dimension>();
  };
  engine::ItemStyle item;
  const auto width = exact(h.fixed_width, h.width, h.content_width);
  const auto height = exact(h.fixed_height, h.height, h.content_height);
  if (row) {
    item.size.width = width.value_or(Dimension::automatic());
    item.size.height = height.value_or(fills_cross ? Dimension::percent(1.0f) : cells(h.content_height));
  } else {
    item.size.width = width.value_or(fills_cross ? Dimension::percent(1.0f) : Dimension::automatic());
    item.size.height = height.value_or(Dimension::automatic());
  }
  item.min_size = {static_cast<float>(h.content_width), static_cast<float>(h.content_height)};
  if (h.width) item.max_size.width = static_cast<float>(*h.width);
  if (h.height) item.max_size.height = static_cast<float>(*h.height);
  item.flex_grow = h.grow;
  item.flex_shrink = h.shrink;
  return item;
}

LayoutEngineError to_layout_engine_error(const engine::LayoutError& error) {
  const LayoutNodeId node{error.node().index};
  switch (error.kind()) {
    case engine::LayoutError::Kind::ChildIndexOutOfBounds:
      return LayoutEngineError::ChildIndexOutOfBounds{node, error.child_index(), error.child_count()};
    case engine::LayoutError::Kind::InvalidParentNode: return LayoutEngineError::InvalidParentNode{node};
    case engine::LayoutError::Kind::InvalidChildNode: return LayoutEngineError::InvalidChildNode{node};
    // Shares the return after the switch, which also gives the function a result for a kind
    // outside the listed ones.
    case engine::LayoutError::Kind::InvalidInputNode: break;
  }
  return LayoutEngineError::InvalidInputNode{node};
}

std::expected<std::vector<Rect>, LayoutEngineError> layout_flex_children(
    std::span<const WidgetBox> children, const Rect& content, FlexDirection direction, std::uint16_t gap,
    std::optional<AlignItems> align, std::optional<JustifyContent> justify, const LayoutCtx& ctx) {
  if (children.empty()) return std::vector<Rect>{};
  const bool row = direction == FlexDirection::Row;

  std::vector<Child> items;
  items.reserve(children.size());
  engine::Tree tree;
  std::vector<engine::NodeId> leaves;
  leaves.reserve(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Widget& widget = *children[i];
    LayoutCtx child_ctx = ctx.child(child_segment(widget, i));
    SizeHint hint = widget.size_hint_in(child_ctx);
    // The leaf's context is the child's index, and items grows in the same order, so the callback
    // finds the matching child with items[context]. The hint must be taken before child_ctx is
    // moved away.
    leaves.push_back(tree.new_leaf(flex_leaf_style(hint, row, align), i));
    items.push_back({&widget, std::move(child_ctx), hint});
  }

  const engine::FlexStyle style{direction, {static_cast<float>(content.width), static_cast<float>(content.height)},
                                {static_cast<float>(gap), static_cast<float>(gap)}, align, justify};
  auto measure = [&](engine::Size<std::optional<float>> known, engine::Size<engine::AvailableSpace> available,
                     std::optional<std::size_t> context) -> engine::Size<float> {
    // A node without a child index adds no size of its own.
    if (!context || *context >= items.size()) return {};
    const Child& child = items[*context];
    const AvailableSize limits{axis_limit(known.width, available.width), axis_limit(known.height, available.height)};
    const MeasuredSize m = child.widget->measure(limits, child.ctx);
    return {static_cast<float>(bounded(m.width, child.hint.content_width, child.hint.width)),
            static_cast<float>(bounded(m.height, child.hint.content_height, child.hint.height))};
  };
  auto fail = [&](const engine::LayoutError& error) {
    LayoutEngineError e = to_layout_engine_error(error);
    // The message is read before the error is moved into the result.
    log::warn(kTarget, "flex layout of {} failed: {}", ctx.path, e.message());
    return std::unexpected(std::move(e));
  };
  const engine::Result<engine::NodeId> root = tree.new_flex(style, leaves);
  if (!root) return fail(root.error());
  if (auto computed = tree.compute_layout(*root, measure); !computed) return fail(computed.error());

  std::vector<Rect> rects;
  rects.reserve(leaves.size());
  for (engine::NodeId leaf : leaves) {
    // The unchecked dereference relies on the leaf ids coming from this tree and on the
    // computation having succeeded above.
    const engine::Layout box = *tree.layout(leaf);
    const std::uint16_t left = edge(box.location.x, false, content.width);
    const std::uint16_t top = edge(box.location.y, false, content.height);
    // The far edge is rounded from the float sum, not from a rounded width: x 1.5 and width 3 end
    // at ceil(4.5) = 5, giving cells 1 up to 5. Neighbours that meet at 4.5 therefore share one
    // cell.
    const std::uint16_t right = edge(box.location.x + box.size.width, true, content.width);
    const std::uint16_t bottom = edge(box.location.y + box.size.height, true, content.height);
    // Engine positions are relative to the content box. Adding its origin in 32 bits lets saturate
    // see the true sum before it is narrowed.
    rects.push_back(Rect{Rect::saturate(std::uint32_t{content.x} + left), Rect::saturate(std::uint32_t{content.y} + top),
                         static_cast<std::uint16_t>(right > left ? right - left : 0),
                         static_cast<std::uint16_t>(bottom > top ? bottom - top : 0)});
  }
  return rects;
}

std::vector<ChildPlacement> flex_placements(std::span<const Rect> rects, const Rect& inner) {
  std::vector<ChildPlacement> placements;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // Rectangles without an intersection are dropped, so the stored index is what ties a placement
    // to its child.
    if (const std::optional<Rect> r = rects[i].intersection(inner)) placements.push_back({i, *r});
  }
  return placements;
}

std::vector<ChildPlacement> layout_column_children(std::span<const WidgetBox> children, const Rect& area,
                                                   const Rect& clip, std::uint16_t gap, const LayoutCtx& ctx) {
  if (area.width == 0 || area.height == 0) return {};
  // The engine's height runs from the area's top to the clip's bottom, whatever the area's own
  // height: top 5 and clip bottom 30 give 25 rows. A clip that ends above the area gives 0.
  const std::uint16_t clip_bottom = clip.bottom();
  const Rect engine_rect{area.x, area.y, area.width,
                         static_cast<std::uint16_t>(clip_bottom > area.y ? clip_bottom - area.y : 0)};
  auto rects = layout_flex_children(children, engine_rect, FlexDirection::Column, gap, std::nullopt, std::nullopt, ctx);
  if (!rects) {
    // Stack the children directly at their content heights.
    rects.emplace();
    // With 10 rows from 0, a gap of 1 and three children of height 4, the rows start at 0, 5 and
    // 10, and the third gets height 0. Such children still get an entry, which keeps list
    // positions equal to child indexes.
    std::uint16_t cursor = area.y;
    const std::uint16_t bottom = area.bottom();
    for (const WidgetBox& child : children) {
      const std::uint16_t room = bottom > cursor ? bottom - cursor : 0;
      const std::uint16_t height = std::min(child->size_spec().content_height, room);
      rects->push_back(Rect{area.x, cursor, area.width, height});
      cursor = Rect::saturate(std::uint32_t{cursor} + height + gap);
    }
  }
  std::vector<ChildPlacement> placements;
  for (std::size_t i = 0; i < rects->size(); ++i) {
    // Only the vertical position and height are taken from the rectangles; each child spans the
    // full area width before clipping.
    const Rect widened{area.x, (*rects)[i].y, area.width, (*rects)[i].height};
    if (const std::optional<Rect> r = widened.intersection(clip)) placements.push_back({i, *r});
  }
  return placements;
}

}  // namespace vantok::tui
