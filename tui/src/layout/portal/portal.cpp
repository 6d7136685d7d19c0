/*
 * Draws a content widget over a host area, centred or next to an anchor, and lets Esc or an
 * outside press close it. Layout settles only the capped size and stores it as node data without
 * placements. Render reads that size back, picks the position from the anchor's recorded bounds
 * and draws the content there. Event handling later looks up the content's bounds under the same
 * path segment, so measuring, drawing and hit testing must agree on that segment. The host lays
 * its portals over a page, which is its first child.
 */
#include "vantok/tui/layout/portal.hpp"

#include <algorithm>

#include "vantok/render/panic.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"

namespace vantok::tui {
namespace {


// Clamps `pos` into [lo, lo + (extent − size)].
std::uint16_t portal_clamp(std::int64_t pos, std::uint16_t lo, std::uint16_t extent, std::uint16_t size) {
  // With lo 10, extent 80 and size 20 the highest start is 70. A size above the extent leaves lo
  // as the sole position.
  const std::int64_t hi = cells::add(lo, extent > size ? extent - size : 0);
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(pos, lo, hi));
}

}  // namespace

IdSegment Portal::content_segment() const {
  const std::optional<std::string_view> k = content_.front()->key();
  return k ? IdSegment::key(*k) : IdSegment::index(0);
}

MeasuredSize Portal::measure(AvailableSize available, const LayoutCtx&) const {
  // Takes up space only under an exact limit; otherwise that axis measures 0, so the portal
  // doesn't push its surroundings.
  auto axis = [](AxisLimit limit) { return limit.kind() == AxisLimit::Kind::Exactly ? limit.value() : std::uint16_t{0}; };
  return {axis(available.width), axis(available.height)};
}

FocusPolicy Portal::focus_policy() const {
  if (!modal_) return FocusPolicy::none();
  return FocusPolicy::scope(FocusScope{FocusInitial::first(), true, true});
}

LayoutNode Portal::layout(const Rect& area, const LayoutCtx& ctx) const {
  const MeasuredSize measured = content_.front()->measure(
      {AxisLimit::at_most(area.width), AxisLimit::at_most(area.height)}, ctx.child(content_segment()));
  // An explicit size wins over the measured one, and both are cut to the area, which keeps the
  // centring differences in render from going negative.
  const PortalSize wanted = size_.value_or(PortalSize{measured.width, measured.height});
  return LayoutNode{{}, SharedAny::of(PortalSize{std::min(wanted.width, area.width), std::min(wanted.height, area.height)})};
}

void Portal::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect a = chunk.area();
  if (a.is_empty()) return;
  // The pointer anywhere in the host area targets a portal that can close.
  if (modal_ || on_dismiss_) ctx.record_bounds(a, a, BoundsMode::AnimatedRect);

  const PortalSize* size = layout_child(ctx, *this, a)->data.get<PortalSize>();
  if (size == nullptr) panic("portal dimensions");
  const std::uint16_t w = size->width;
  const std::uint16_t h = size->height;

  // Halving rounds down: width 80 with w 21 starts at column 29 and leaves 30 on the right. An
  // anchor without recorded bounds keeps this centred position.
  std::int64_t x = a.x + (a.width - w) / 2;
  std::int64_t y = a.y + (a.height - h) / 2;
  if (const std::optional<Rect> anchor = anchor_id_ ? ctx.bounds_of(*anchor_id_) : std::nullopt) {
    x = anchor->x;
    const std::uint16_t below = anchor->bottom();
    // With an area of rows 0 to 24, an anchor at rows 18 to 20 and h 6, below would end at 26, so
    // the portal goes above, at 18 - 6 = 12.
    if (std::uint32_t{below} + h <= std::uint32_t{a.y} + a.height) {
      y = below;
    } else if (anchor->y >= a.y && anchor->y - a.y >= h) {
      y = anchor->y - h;
    } else {
      // Neither side has room: the clamp then pulls the portal up into the area, where it may
      // cover the anchor.
      y = below;
    }
  }
  const Rect rect{portal_clamp(x, a.x, a.width, w), portal_clamp(y, a.y, a.height, h), w, h};
  const Widget& content = *content_.front();
  render_child(ctx, chunk, content_segment(), content, rect);
}

void Portal::handle_event(const Event& event, EventCtx& ctx) const {
  if (!on_dismiss_ || ctx.already_handled) return;
  if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    if (key->kind == render::KeyEventKind::Press && key->code.is(render::KeyCode::Kind::Esc) &&
        ctx.phase != EventPhase::Down) {
      dismiss(ctx);
    }
    return;
  }
  const auto* mouse = std::get_if<render::MouseEvent>(&event);
  if (mouse == nullptr || mouse->kind != render::MouseEventKind::Press || mouse->button != render::MouseButton::Left ||
      !dismiss_on_outside_press_) {
    return;
  }
  const WidgetPath content_path = ctx.path.with_segment(content_segment());
  std::optional<Rect> content;
  if (ctx.bounds != nullptr) {
    auto table = ctx.bounds->borrow();
    // An empty recorded rectangle counts as no bounds, and a press without content bounds is
    // treated as outside.
    if (auto it = table->find(content_path); it != table->end() && !it->second.is_empty()) content = it->second;
  }
  const std::int64_t px = ctx.shared->pointer_override ? ctx.shared->pointer_override->x : mouse->column;
  const std::int64_t py = ctx.shared->pointer_override ? ctx.shared->pointer_override->y : mouse->row;
  const bool inside = content && px >= content->x && px < content->right() && py >= content->y && py < content->bottom();
  if (!inside) dismiss(ctx);
}

void Portal::dismiss(EventCtx& ctx) const {
  // An empty message isn't queued, but the event is still consumed. Callers must have checked that
  // on_dismiss_ is set.
  if (Message message = on_dismiss_(); message.has_value()) ctx.messages->push_back(std::move(message));
  ctx.handled = true;
  ctx.stop = true;
}

MeasuredSize PortalHost::measure(AvailableSize available, const LayoutCtx& ctx) const {
  const Widget& page = *children_.front();
  return page.measure(available, ctx.child(child_segment(page, 0)));
}

void PortalHost::render(Chunk& chunk, const RenderCtx& ctx) const {
  render_children(ctx, chunk, *this);
  const Rect area = chunk.area();
  for (std::size_t i = 1; i < children_.size(); ++i) {
    const Widget& portal = *children_[i];
    // Each portal gets the whole host area, and later ones draw over earlier ones and the page.
    const RenderCtx c = ctx.with_clip(area).child(child_segment(portal, i));
    c.register_area(area);
    portal.render(chunk, c);
  }
}

}  // namespace vantok::tui
