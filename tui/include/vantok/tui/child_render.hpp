#pragma once
// How containers lay out and render their children: through the layout
// cache when the context carries one, with each child's layout or shared
// transition applied, its rectangles and hit area recorded, and its drawing
// cut to what is visible.

#include <optional>

#include "vantok/render/chunk.hpp"
#include "vantok/tui/layout_cache.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

// The layout of `widget` (the context's widget) for `area`.
SharedLayoutNode layout_child(const RenderCtx& ctx, const Widget& widget, const Rect& area);

// Renders every laid-out child of `widget` into its own `chunk`; later
// placements are drawn over earlier ones.
void render_children(const RenderCtx& ctx, render::Chunk& chunk, const Widget& widget);

// Renders one child, reached through `segment`, at `rect`.
void render_child(const RenderCtx& ctx, render::Chunk& chunk, const IdSegment& segment, const Widget& child,
                  const Rect& rect);

}  // namespace vantok::tui
