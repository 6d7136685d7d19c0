/*
 * Computes layout nodes and keeps them by widget path, together with the area they were made for.
 * A request is answered from the stored entry if path and area both match; otherwise the widget is
 * laid out, stored, and its placed children are walked the same way. Entries stay until replaced
 * or cleared.
 */
#include "vantok/tui/layout_cache.hpp"

#include "vantok/render/panic.hpp"

namespace vantok::tui {

SharedLayoutNode LayoutCache::resolve(const Widget& widget, const Rect& area, const LayoutCtx& ctx) {
  if (SharedLayoutNode node = cached(ctx.path, area)) return node;
  // The walk changes the context's path as it descends, so it works on a copy.
  LayoutCtx walk = ctx;
  return lay_out(widget, area, walk);
}

SharedLayoutNode LayoutCache::cached(const WidgetPath& path, const Rect& area) {
  SharedLayoutNode node = peek(path, area);
  if (node) ++hits_;
  return node;
}

SharedLayoutNode LayoutCache::lay_out(const Widget& widget, const Rect& area, LayoutCtx& ctx) {
  ++misses_;
  // Not borrowed while the widget lays out: its layout may resolve through the cache.
  const SharedLayoutNode node = share_layout(widget.layout(area, ctx));
  // Stored before the children: in the order a draw asks for them.
  entries_.borrow_mut()->insert_or_assign(ctx.path, Entry{area, node});

  const auto children = widget.children();
  for (const ChildPlacement& placement : node->placements) {
    if (placement.index >= children.size()) panic("Invalid layout child {} at {}", placement.index, ctx.path);
    // Children without a visible area get no entry.
    if (placement.rect.width == 0 || placement.rect.height == 0) continue;
    const Widget& child = *children[placement.index];
    const IdSegment segment = child_segment(child, placement.index);
    detail::step_through(ctx, segment, [&] {
      // The parent's own layout may already have resolved this child at the same area; that entry
      // is reused and counts as a hit.
      if (!cached(ctx.path, placement.rect)) lay_out(child, placement.rect, ctx);
    });
  }
  return node;
}

SharedLayoutNode share_layout(LayoutNode node) {
  // A leaf's layout places nothing: all leaves share one node.
  static const SharedLayoutNode empty = std::make_shared<const LayoutNode>();
  // A node with data needs its own copy even without placements.
  if (node.placements.empty() && !node.data.has_value()) return empty;
  return std::make_shared<const LayoutNode>(std::move(node));
}

void LayoutCache::clear() { entries_.borrow_mut()->clear(); }

SharedLayoutNode LayoutCache::peek(const WidgetPath& path, const Rect& area) const {
  auto entries = entries_.borrow();
  auto it = entries->find(path);
  // A different area counts as absent, and the next layout replaces the entry.
  return it == entries->end() || it->second.area != area ? nullptr : it->second.node;
}

std::optional<Rect> LayoutCache::area_of(const WidgetPath& path) const {
  auto entries = entries_.borrow();
  auto it = entries->find(path);
  return it == entries->end() ? std::nullopt : std::optional(it->second.area);
}

}  // namespace vantok::tui
