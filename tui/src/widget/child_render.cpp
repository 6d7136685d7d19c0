#include "vantok/tui/child_render.hpp"

#include "vantok/render/log.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::tui {
namespace {

constexpr Rect kEmptyArea{};
constexpr log::Target kChildRenderLog{"tui::widget", "vantok_tui::widget::child"};

// Where the child is drawn this frame and what is recorded for it.
struct Placement {
  Rect drawn;
  std::optional<Rect> bounds;
  bool in_transition = false;
  bool clip_to_layout = false;
};

// The drawn rectangle of a transition: animated through the runtime's store,
// or the laid-out rectangle in a departing layer, whose store is read-only.
template <class Animate>
Rect animate(const RenderCtx& c, const Rect& rect, Animate animate_in) {
  const auto* cell = std::get_if<const BorrowCell<AnimationStore>*>(&c.store);
  if (cell == nullptr) return rect;
  return animate_in(*(*cell)->borrow_mut()).rect;
}

// `c` holds the child's path and id over the parent's geometry.
Placement place(const RenderCtx& c, const Widget& child, const Rect& rect) {
  std::optional<TransitionSpec> spec;
  Rect drawn = rect;
  if (const SharedTransition* shared = child.shared_transition()) {
    spec = shared->spec;
    drawn = animate(c, rect, [&](AnimationStore& store) {
      return store.animate_shared_rect(shared->name, c.path, rect, shared->spec, c.motion, c.frame_time);
    });
  } else if ((spec = child.layout_transition())) {
    drawn = animate(c, rect, [&](AnimationStore& store) {
      return store.animate_rect(c.id, "layout", rect, *spec, c.motion, c.frame_time);
    });
  }
  if (!spec) {
    const std::optional<Rect> bounds = pick_bounds(child.bounds_mode(), rect, rect);
    c.register_hit(c.path, bounds);
    return {rect, bounds, false, false};
  }
  c.record_rects(c.path, rect, drawn);
  const std::optional<Rect> bounds = pick_bounds(spec->bounds, rect, drawn);
  c.register_hit(c.path, bounds);
  return {drawn, bounds, true, spec->clip == TransitionClip::Layout};
}

}  // namespace

SharedLayoutNode layout_child(const RenderCtx& ctx, const Widget& widget, const Rect& area) {
  if (ctx.layout_cache != nullptr) {
    // A hit needs only the path: the context's chains are copied for a miss.
    if (SharedLayoutNode node = ctx.layout_cache->cached(ctx.path, area)) return node;
    return ctx.layout_cache->resolve(widget, area, ctx.snapshot());
  }
  return share_layout(widget.layout(area, ctx.snapshot()));
}

void render_children(const RenderCtx& ctx, render::Chunk& chunk, const Widget& widget) {
  const SharedLayoutNode node = layout_child(ctx, widget, chunk.area());
  const auto children = widget.children();
  for (const ChildPlacement& placement : node->placements) {
    if (placement.index >= children.size()) {
      panic("index out of bounds: the len is {} but the index is {}", children.size(), placement.index);
    }
    const Widget& child = *children[placement.index];
    render_child(ctx, chunk, child_segment(child, placement.index), child, placement.rect);
  }
}

void render_child(const RenderCtx& ctx, render::Chunk& chunk, const IdSegment& segment, const Widget& child,
                  const Rect& rect) {
  // One context for the child: its identity first, then, once the parent's
  // geometry has served the records, its own clips.
  RenderCtx c = ctx.with_clip(chunk.area());
  detail::step_into(c, segment);
  c.record_visible(c.path, rect);

  Placement p = place(c, child, rect);
  // Under the parent's clip, before the child's own replaces it.
  c.narrow_hit_clip(p.bounds);
  if (p.drawn.is_empty()) return;
  if (p.clip_to_layout) {
    const std::optional<Rect> cut = p.drawn.intersection(rect);
    if (!cut) return;
    p.drawn = *cut;
  }
  const std::optional<Rect> absolute = c.to_absolute(chunk.area());
  const Rect clip = absolute ? c.clip_rect(*absolute).value_or(kEmptyArea) : kEmptyArea;
  c.clip = clip;
  c.target_rect = p.in_transition ? std::optional(rect) : std::nullopt;
  c.transition_applied = p.in_transition;

  const std::optional<Rect> area = p.drawn.intersection(chunk.area());
  if (!area) return;
  // An area beyond the frame buffer cannot become a chunk; the child is
  // skipped, and said so.
  render::RenderResult<render::Chunk> child_chunk = chunk.from_area(*area);
  if (!child_chunk) {
    log::warn(kChildRenderLog, "child {} not drawn: {}", c.path, child_chunk.error());
    return;
  }
  c.register_area(*area);
  child.render(*child_chunk, c);
}

}  // namespace vantok::tui
