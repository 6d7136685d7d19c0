/*
 * Sorts mouse events on the voxel view into mining, placing, looking and slot changes, and queues
 * the message the view makes of each action. Overlays, disabled input and already handled events
 * stop it first; then a left press is tried against the hotbar, and what remains must lie in the
 * play area. Looking needs state between events: a press stores the drag's cell, and each later
 * middle drag is measured from the last one stored.
 */
#include "voxel/pointer.hpp"

#include <algorithm>

namespace vantok::playground::voxel {
namespace {

using render::MouseButton;
using render::MouseEventKind;
using render::Rect;
using tui::CellPoint;
using tui::EventCtx;

// The event counts as handled even when no handler is set or the handler returns an empty message.
void push(const ViewPointer& view, EventCtx& ctx, const PointerAction& action) {
  if (view.on_action) {
    tui::Message m = view.on_action(action);
    if (m.has_value()) ctx.messages->push_back(std::move(m));
  }
  ctx.handled = true;
}

// The hotbar band: eight slots of min(width / 8, 10) columns centred in the
// rows height − 5 … height − 3. True when the press fell in the band (the
// handling ends there, slot or not).
bool hotbar_press(const ViewPointer& view, const Rect& d, CellPoint p, EventCtx& ctx) {
  // Too small a view has no hotbar to hit. Checking the height first also keeps the row
  // subtractions from going negative.
  if (d.height < 10 || d.width < 32 || p.row < d.height - 5 || p.row >= d.height - 2) return false;
  const std::uint16_t s = std::min<std::uint16_t>(d.width / 8, 10);
  const std::uint16_t g = (d.width - 8 * s) / 2;
  // At width 100, s is 10 and g is 10, so column 34 selects slot (34 - 10) / 10 = 2. A press
  // beside the slots selects nothing, yet still returns true so it cannot mine.
  if (p.column >= g && p.column < g + 8 * s) {
    push(view, ctx, PointerSelectSlot{static_cast<std::uint8_t>((p.column - g) / s)});
  }
  return true;
}

}  // namespace

void handle_view_pointer(const ViewPointer& view, const render::Event& event, EventCtx& ctx) {
  const auto* mouse = std::get_if<render::MouseEvent>(&event);
  if (ctx.already_handled || view.help_overlay || view.menu_overlay || !view.pointer_input || mouse == nullptr) return;
  const std::optional<Rect> d = ctx.bounds_rect();
  if (d) {
    const std::optional<CellPoint> p = ctx.pointer_in_bounds(event);
    if (!p) return;
    if (mouse->kind == MouseEventKind::Press && mouse->button == MouseButton::Left && hotbar_press(view, *d, *p, ctx)) {
      return;
    }
    // The play area: below the top row and above the hotbar's rows.
    if (p->row < 1 || std::uint32_t{p->row} + 6 >= d->height) return;
  }
  const CellPoint at{mouse->column, mouse->row};
  switch (mouse->kind) {
    case MouseEventKind::Press:
      if (mouse->button == MouseButton::Left) {
        push(view, ctx, PointerMine{});
      } else if (mouse->button == MouseButton::Right) {
        push(view, ctx, PointerPlace{});
      } else {
        ctx.state_mut<PointerDrag>() = PointerDrag{true, at};
        ctx.handled = true;
      }
      break;
    case MouseEventKind::Release:
      if (mouse->button == MouseButton::Middle) {
        ctx.state_mut<PointerDrag>().active = false;
        ctx.handled = true;
      }
      break;
    case MouseEventKind::Drag: {
      if (mouse->button != MouseButton::Middle) break;
      PointerDrag& drag = ctx.state_mut<PointerDrag>();
      // The copy must be taken before the overwrite, since the look is the distance from the
      // previous cell. Without an active drag this event only sets the starting cell.
      const PointerDrag was = drag;
      drag = PointerDrag{true, at};
      ctx.handled = true;
      if (was.active) {
        // Ten columns to the right give a yaw of 0.35. The row difference is reversed because rows
        // count downwards, so dragging up gives a positive pitch.
        push(view, ctx, PointerLook{(double(at.column) - was.last.column) * 0.035, (double(was.last.row) - at.row) * 0.065});
      }
      break;
    }
    case MouseEventKind::ScrollDown: push(view, ctx, PointerCycleSlot{1}); break;
    case MouseEventKind::ScrollUp: push(view, ctx, PointerCycleSlot{-1}); break;
    default: break;
  }
}

}  // namespace vantok::playground::voxel
