/*
 * Arranges child widgets in column and row tracks, reports how much room those tracks want, and
 * draws background and border before the children. Layout gives the children and tracks to the
 * layout engine and rounds its boxes to cells. Measuring does not use the engine: it sizes each
 * axis here by asking the children that touch automatic tracks. Both paths derive a child's
 * context from its segment and index, so a widget is measured under the same identity in each.
 */
#include "vantok/tui/layout/grid.hpp"

#include <algorithm>
#include <cmath>

#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {
namespace {

namespace engine = layout::engine;

// The product is formed in 64 bits and capped at 65535, so a large gap cannot wrap to a small one.
// The count is the number of gaps: three tracks with a gap of 2 pass 2 and get 4.
std::uint16_t track_gaps(std::uint16_t gap, std::size_t count) {
  return count == 0 ? 0 : static_cast<std::uint16_t>(std::min<std::uint64_t>(std::uint64_t{gap} * count, 0xFFFF));
}

// Fields set in over replace those of base. Modifiers are replaced as a whole, not merged, and 0
// counts as unset, so over cannot clear the modifiers of base.
ThemeStyle layered(const ThemeStyle& base, const ThemeStyle& over) {
  return ThemeStyle{over.fg ? over.fg : base.fg, over.bg ? over.bg : base.bg,
                    over.modifiers != 0 ? over.modifiers : base.modifiers};
}

// Takes border and padding off a limit while keeping its kind: at most 20 less 4 is at most 16. An
// unbounded limit has no value to reduce.
AxisLimit reduced(AxisLimit limit, std::uint16_t chrome) {
  switch (limit.kind()) {
    case AxisLimit::Kind::Unbounded: return limit;
    case AxisLimit::Kind::AtMost: return AxisLimit::at_most(cells::sub(limit.value(), chrome));
    case AxisLimit::Kind::Exactly: return AxisLimit::exactly(cells::sub(limit.value(), chrome));
  }
  return limit;
}

engine::TrackSizing sizing(const GridTrack& track) {
  switch (track.kind) {
    case GridTrack::Kind::Fixed: return engine::TrackSizing::fixed(track.cells);
    case GridTrack::Kind::Fr: return engine::TrackSizing::fraction(track.fraction);
    // Auto leaves the switch and shares the final return, which also serves any kind not listed.
    case GridTrack::Kind::Auto: break;
  }
  return engine::TrackSizing::automatic();
}

std::vector<engine::TrackSizing> sizings(const std::vector<GridTrack>& tracks) {
  std::vector<engine::TrackSizing> out;
  out.reserve(tracks.size());
  for (const GridTrack& t : tracks) out.push_back(sizing(t));
  return out;
}

// The leaf a child becomes: its declared sizes as lengths and bounds.
engine::ItemStyle leaf_style(const SizeHint& h) {
  auto exact = [](std::optional<std::uint16_t> fixed, std::optional<std::uint16_t> declared, std::uint16_t content) {
    if (fixed) return engine::Dimension::length(*fixed);
    // A declared size is a length only when it equals the content size. Content 5 with a declared
    // 9 stays automatic, and the minimum and maximum below hold it between 5 and 9.
    if (declared && *declared == content) return engine::Dimension::length(*declared);
    return engine::Dimension::automatic();
  };
  engine::ItemStyle item;
  item.size = {exact(h.fixed_width, h.width, h.content_width), exact(h.fixed_height, h.height, h.content_height)};
  item.min_size = {static_cast<float>(h.content_width), static_cast<float>(h.content_height)};
  if (h.width) item.max_size.width = static_cast<float>(*h.width);
  if (h.height) item.max_size.height = static_cast<float>(*h.height);
  item.flex_grow = h.grow;
  item.flex_shrink = h.shrink;
  return item;
}

bool grid_valid(float v) { return std::isfinite(v) && v > 0; }

// An engine edge as a cell offset inside an extent.
std::uint16_t grid_edge(float v, bool round_up, std::uint16_t extent) {
  // This test has to come first, because std::clamp passes a NaN through and casting that to an
  // integer is undefined.
  if (!grid_valid(v)) return 0;
  const float cell = std::clamp(round_up ? std::ceil(v) : std::floor(v), 0.0F, 65535.0F);
  return std::min(static_cast<std::uint16_t>(cell), extent);
}

AxisLimit grid_axis_limit(std::optional<float> known, const engine::AvailableSpace& available) {
  // The full 65535 extent leaves only the rounding down, so 7.9 becomes a limit of 7. Zero,
  // negative and non-finite sizes become 0.
  auto value = [](float v) { return grid_valid(v) ? grid_edge(v, false, 0xFFFF) : std::uint16_t{0}; };
  if (known) return AxisLimit::exactly(value(*known));
  if (available.cells) return AxisLimit::at_most(value(*available.cells));
  return AxisLimit::unbounded();
}

// The tracks a child covers on one axis: first track and span.
struct Span {
  std::size_t first = 0;
  std::size_t count = 0;
};

// `start`/`end` of the child on this axis; `auto_track` is where automatic
// placement puts it (none: skipped on this axis).
std::optional<Span> covered(GridLine start, GridLine end, std::optional<std::size_t> auto_track, std::size_t tracks) {
  Span span;
  // Lines count from 1. Without a usable start line the child falls back to its automatic track
  // with a span of one, and its end line is ignored.
  if (!start.line || *start.line < 1) {
    if (!auto_track) return std::nullopt;
    span = {*auto_track, 1};
  } else {
    span.first = static_cast<std::size_t>(*start.line - 1);
    // Start 2 and end 4 give first 1 and count 2, the second and third tracks. A missing end, or
    // one not after the start, means a single track.
    span.count = end.line && *end.line > *start.line ? static_cast<std::size_t>(*end.line - *start.line) : 1;
  }
  // A start beyond the last track skips the child on this axis; it is not pulled back into the
  // grid.
  if (span.first >= tracks) return std::nullopt;
  // From here count is at least 1 and first + count stays within the track list. The iterator
  // ranges and the division in resolve_track_sizes depend on both.
  span.count = std::min(span.count, tracks - span.first);
  return span;
}

}  // namespace

LayoutNode Grid::layout(const Rect& area, const LayoutCtx& ctx) const {
  Rect framed = area;
  if (border_) {
    framed = Rect{cells::add(area.x, 1), cells::add(area.y, 1), cells::sub(area.width, 2), cells::sub(area.height, 2)};
  }
  // Summed in 32 bits so that two large paddings cannot wrap to a small total and pass the test
  // below.
  const std::uint32_t horizontal = std::uint32_t{padding_.left} + padding_.right;
  const std::uint32_t vertical = std::uint32_t{padding_.top} + padding_.bottom;
  // Rejecting equality as well leaves at least one content cell on each axis, so the narrowing
  // subtractions below cannot wrap.
  if (framed.width <= horizontal || framed.height <= vertical || children_.empty()) return {};
  const Rect content{cells::add(framed.x, padding_.left), cells::add(framed.y, padding_.top),
                     static_cast<std::uint16_t>(framed.width - horizontal),
                     static_cast<std::uint16_t>(framed.height - vertical)};

  struct Item {
    const Widget* widget;
    LayoutCtx ctx;
    SizeHint hint;
  };
  const std::size_t count = std::min(children_.size(), placements_.size());
  engine::Tree tree;
  std::vector<engine::NodeId> leaves;
  std::vector<Item> items;
  leaves.reserve(count);
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Widget& widget = *children_[i];
    LayoutCtx child_ctx = ctx.child(child_segment(widget, i));
    const SizeHint hint = widget.size_hint_in(child_ctx);
    // The index given as leaf context is also the position in items, where the callback looks the
    // child up. Both lists must therefore grow together.
    leaves.push_back(tree.new_leaf(leaf_style(hint), i));
    items.push_back({&widget, std::move(child_ctx), hint});
  }
  engine::GridStyle style{{static_cast<float>(content.width), static_cast<float>(content.height)},
                          sizings(columns_),
                          sizings(rows_),
                          {static_cast<float>(column_gap_cells()), static_cast<float>(row_gap_cells())},
                          align_items_,
                          justify_items_};
  auto measure = [&](engine::Size<std::optional<float>> known, engine::Size<engine::AvailableSpace> available,
                     std::optional<std::size_t> context) -> engine::Size<float> {
    if (!context || *context >= items.size()) return {};
    const Item& item = items[*context];
    const MeasuredSize m = item.widget->measure(
        {grid_axis_limit(known.width, available.width), grid_axis_limit(known.height, available.height)}, item.ctx);
    return {static_cast<float>(m.width), static_cast<float>(m.height)};
  };
  const engine::Result<engine::NodeId> root = tree.new_grid(std::move(style), leaves);
  // A grid the engine will not build gives an empty node, so no child is placed.
  if (!root) return {};
  const engine::Result<void> computed = tree.compute_layout(*root, measure);
  if (!computed) return {};  // an engine refusal places nothing

  LayoutNode node;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const engine::Layout box = *tree.layout(leaves[i]);
    const std::uint16_t left = grid_edge(box.location.x, false, content.width);
    const std::uint16_t top = grid_edge(box.location.y, false, content.height);
    // The far edge is rounded up from the float sum, so x 2.5 and width 4 end at ceil(6.5) = 7
    // while the near edge is 2. The child covers each cell its box touches.
    const std::uint16_t right = grid_edge(box.location.x + box.size.width, true, content.width);
    const std::uint16_t bottom = grid_edge(box.location.y + box.size.height, true, content.height);
    const Rect rect{cells::add(content.x, left), cells::add(content.y, top), cells::sub(right, left),
                    cells::sub(bottom, top)};
    // The stored i remains the child's own index even when earlier children got no placement.
    if (const std::optional<Rect> placed = rect.intersection(framed)) node.placements.push_back({i, *placed});
  }
  return node;
}

void Grid::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  const ThemeStyle& base = ctx.theme->style(PaletteStyle::base);
  const ThemeStyle surface = layered(base, style_);
  // Layers from weakest to strongest: base, the palette's border style, the grid's own style. A
  // foreground set on the grid therefore colours its border too.
  const ThemeStyle frame = layered(layered(base, ctx.theme->style(PaletteStyle::border)), style_);
  // A nested grid without a background of its own is not filled, so what lies beneath stays
  // visible. The root is filled in either case.
  if (style_.bg || ctx.id.is_root()) fill_background(chunk, convert_style(surface));
  std::uint16_t width = area.width;
  std::uint16_t height = area.height;
  if (border_) {
    draw_border(chunk, *border_, convert_style(frame));
    width = cells::sub(width, 2);
    height = cells::sub(height, 2);
  }
  // The same no-room condition under which layout places nothing. Background and border are
  // already drawn by now, so a tiny grid still shows its frame.
  if (cells::sub(width, std::uint32_t{padding_.left} + padding_.right) == 0 ||
      cells::sub(height, std::uint32_t{padding_.top} + padding_.bottom) == 0) {
    return;
  }
  render_children(ctx, chunk, *this);
}

// Fixed tracks start at their cell count, the others at 0. Each child that covers at least one
// Auto track is then measured and raises the tracks of its span. A Fr track reached by no such
// child stays 0, since fractions are not shared out here.
std::vector<std::uint16_t> Grid::resolve_track_sizes(bool on_columns, AxisLimit inner_width, AxisLimit inner_height,
                                                     const LayoutCtx& ctx) const {
  const std::vector<GridTrack>& tracks = on_columns ? columns_ : rows_;
  const std::vector<GridTrack>& others = on_columns ? rows_ : columns_;
  if (tracks.empty()) return {};
  std::vector<std::uint16_t> sizes;
  sizes.reserve(tracks.size());
  for (const GridTrack& t : tracks) sizes.push_back(t.kind == GridTrack::Kind::Fixed ? t.cells : 0);

  const std::size_t column_count = columns_.size();
  const std::uint16_t gap = on_columns ? column_gap_cells() : row_gap_cells();
  const std::uint16_t other_gap = on_columns ? row_gap_cells() : column_gap_cells();
  static const GridPlacement kAuto{};
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const GridPlacement& p = i < placements_.size() ? placements_[i] : kAuto;
    std::optional<std::size_t> auto_column;
    std::optional<std::size_t> auto_row;
    // Automatic positions run row by row from the child's index: with 3 columns, child 4 gets
    // column 1 and row 1. The test avoids dividing by zero, and an index past the last row gets no
    // automatic row.
    if (column_count > 0) {
      auto_column = i % column_count;
      if (i / column_count < rows_.size()) auto_row = i / column_count;
    }
    const std::optional<Span> column_span = covered(p.column_start, p.column_end, auto_column, columns_.size());
    const std::optional<Span> row_span = covered(p.row_start, p.row_end, auto_row, rows_.size());
    const std::optional<Span>& span = on_columns ? column_span : row_span;
    if (!span) continue;
    const auto first = tracks.begin() + static_cast<std::ptrdiff_t>(span->first);
    const auto last = first + static_cast<std::ptrdiff_t>(span->count);
    // A child over Fixed and Fr tracks alone is not measured, as its size would not affect this
    // axis.
    if (std::none_of(first, last, [](const GridTrack& t) { return t.kind == GridTrack::Kind::Auto; })) continue;

    // The other axis: exactly its fixed span, else no limit.
    AxisLimit other = AxisLimit::unbounded();
    // A child with no span on the other axis is measured without a limit there.
    if (const std::optional<Span>& o = on_columns ? row_span : column_span) {
      const auto ofirst = others.begin() + static_cast<std::ptrdiff_t>(o->first);
      const auto olast = ofirst + static_cast<std::ptrdiff_t>(o->count);
      if (std::all_of(ofirst, olast, [](const GridTrack& t) { return t.kind == GridTrack::Kind::Fixed; })) {
        // Two fixed rows of 3 and 4 with a gap of 1 give exactly 8. The span count is at least 1,
        // so subtracting 1 cannot wrap.
        std::uint32_t sum = track_gaps(other_gap, o->count - 1);
        for (auto it = ofirst; it != olast; ++it) sum = cells::add(sum, it->cells);
        other = AxisLimit::exactly(Rect::saturate(sum));
      }
    }
    // On the axis being sized the child is offered the whole inner limit, even if it covers only
    // one of several tracks.
    const AvailableSize limits = on_columns ? AvailableSize{inner_width, other} : AvailableSize{other, inner_height};
    const Widget& child = *children_[i];
    const MeasuredSize m = child.measure(limits, ctx.child(child_segment(child, i)));
    const std::uint16_t size = on_columns ? m.width : m.height;
    const std::uint32_t spare = cells::sub(size, track_gaps(gap, span->count - 1));
    // Gaps inside the span already supply room, so only the rest is divided, rounding up so that
    // the span is wide enough. Size 10 over two tracks with a gap of 1 leaves 9, and (9 + 1) / 2
    // gives 5 each.
    const auto share = static_cast<std::uint16_t>((spare + span->count - 1) / span->count);
    // Taking the maximum makes the result independent of the order in which children are visited.
    for (std::size_t k = span->first; k < span->first + span->count; ++k) sizes[k] = std::max(sizes[k], share);
  }
  return sizes;
}

MeasuredSize Grid::measure(AvailableSize available, const LayoutCtx& ctx) const {
  const std::uint16_t frame = border_ ? 2 : 0;
  const std::uint16_t horizontal = cells::add(cells::add(padding_.left, padding_.right), frame);
  const std::uint16_t vertical = cells::add(cells::add(padding_.top, padding_.bottom), frame);
  // The available limits describe the outer box, so border and padding come off before the
  // children are asked and go back on before the limits are resolved.
  const AxisLimit inner_width = reduced(available.width, horizontal);
  const AxisLimit inner_height = reduced(available.height, vertical);
  const std::vector<std::uint16_t> columns = resolve_track_sizes(true, inner_width, inner_height, ctx);
  const std::vector<std::uint16_t> rows = resolve_track_sizes(false, inner_width, inner_height, ctx);
  const std::uint16_t width = cells::add(saturating_track_sum(columns, column_gap_cells()), horizontal);
  const std::uint16_t height = cells::add(saturating_track_sum(rows, row_gap_cells()), vertical);
  // The natural outer size is resolved last, so the caller's limit has the final say over what the
  // tracks want.
  return {available.width.resolve(width), available.height.resolve(height)};
}

}  // namespace vantok::tui
