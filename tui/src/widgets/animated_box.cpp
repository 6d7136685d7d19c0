// The animated boxes' own render: where the child is drawn this frame (the
// rectangle transition, the enter scaling) and how it is clipped.

#include "vantok/tui/widgets/animated_box.hpp"

#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "widgets/box_child.hpp"

namespace vantok::tui {
namespace {

// Where the box draws its child and which rectangle is its bounds.
struct BoxPlacement {
  Rect area;                  // in the coordinates of the box's chunk
  std::optional<Rect> bounds;
};

struct Drawn {
  Rect rect;
  TransitionClip clip;
  BoundsMode bounds;
};

// When the parent already animated the box, its chunk is where the parent
// drew it this frame: the box keeps that rectangle instead of jumping back
// to the laid-out one, and does not animate a second time.
Drawn drawn_rect(const BoxMotion& m, const RenderCtx& ctx, const Rect& target, const Rect& chunk_area) {
  const Rect applied = ctx.transition_applied ? chunk_area : target;
  if (m.shared) {
    const Rect r = ctx.transition_applied ? applied : ctx.shared_rect(m.shared->name, target, m.shared->spec);
    return {r, m.shared->spec.clip, m.shared->spec.bounds};
  }
  if (m.layout_transition) {
    const Rect r = ctx.transition_applied ? applied : ctx.animated_rect("layout", target, *m.layout_transition);
    return {r, m.layout_transition->clip, m.layout_transition->bounds};
  }
  return {applied, TransitionClip::Free, m.bounds_mode};
}

// Steps 1 to 6 of a box's render: none when nothing is drawn.
std::optional<BoxPlacement> place_box(const BoxMotion& m, const Chunk& chunk, const RenderCtx& ctx, bool play_enter) {
  const Rect target = ctx.transition_applied && ctx.target_rect ? *ctx.target_rect : chunk.area();
  if (target.is_empty()) return std::nullopt;
  ctx.register_area(target);
  Drawn d = drawn_rect(m, ctx, target, chunk.area());
  if (play_enter && m.timelines.enter && !m.enter_suppressed) {
    for (const TimelineValue& v : ctx.timeline("enter", *m.timelines.enter, false)) {
      d.rect = scale_rect_for_transition(d.rect, v.step.effect.plain_code(), v.progress);
    }
  }
  const std::optional<Rect> bounds = pick_bounds(d.bounds, target, d.rect);
  ctx.record_bounds(target, d.rect, d.bounds);

  std::optional<Rect> area;
  const Rect frame{0, 0, chunk.extent().width, chunk.extent().height};
  switch (d.clip) {
    case TransitionClip::Free:
      // Clipped to the frame rather than dropped when it reaches past it.
      area = d.rect.intersection(frame);
      break;
    case TransitionClip::Parent:
      area = d.rect.intersection(chunk.area());
      break;
    case TransitionClip::Layout:
      if (auto in_layout = d.rect.intersection(target)) area = in_layout->intersection(chunk.area());
      break;
  }
  if (!area) return std::nullopt;
  return BoxPlacement{*area, bounds};
}

}  // namespace

template <class Self>
LayoutNode BoxOf<Self>::layout(const Rect& area, const LayoutCtx&) const {
  return LayoutNode{{ChildPlacement{0, area}}, {}};
}

template <class Self>
SizeHint BoxOf<Self>::size_hint_in(const LayoutCtx& ctx) const {
  return motion.widget().size_hint_in(ctx.child(motion.segment()));
}

template <class Self>
MeasuredSize BoxOf<Self>::measure(AvailableSize available, const LayoutCtx& ctx) const {
  return motion.widget().measure(available, ctx.child(motion.segment()));
}

template class BoxOf<AnimatedBox>;
template class BoxOf<SurfaceBox>;

RenderCtx box_child_ctx(const BoxMotion& m, const Chunk& child_chunk, const RenderCtx& ctx,
                        const std::optional<Rect>& bounds) {
  const RenderCtx cc = ctx.child(m.segment()).with_hit_clip(bounds);
  cc.register_area(child_chunk.area());
  cc.register_hit(cc.path, bounds);
  return cc;
}

void AnimatedBox::render(Chunk& chunk, const RenderCtx& ctx) const {
  const auto placed = place_box(motion, chunk, ctx, !ctx.departing);
  if (!placed) return;
  if (auto child_chunk = chunk.from_area(placed->area)) {
    motion.widget().render(*child_chunk, box_child_ctx(motion, *child_chunk, ctx, placed->bounds));
  }
}

void SurfaceBox::render(Chunk& chunk, const RenderCtx& ctx) const {
  const auto placed = place_box(motion, chunk, ctx, true);
  if (!placed) return;
  if (auto child_chunk = chunk.from_area(placed->area)) render_content(*child_chunk, ctx, placed->bounds);
}

}  // namespace vantok::tui
