#include "vantok/tui/widgets/canvas_pointer.hpp"

#include <algorithm>

namespace vantok::tui {
namespace {

using render::MouseButton;
using render::MouseEventKind;

void push(const VoxelViewPointer& view, EventCtx& ctx, const VoxelPointerAction& action) {
  if (view.on_action) {
    Message m = view.on_action(action);
    if (m.has_value()) ctx.messages->push_back(std::move(m));
  }
  ctx.handled = true;
}

// The hotbar band: eight slots of min(width / 8, 10) columns centred in the
// rows height − 5 … height − 3. True when the press fell in the band (the
// handling ends there, slot or not).
bool hotbar_press(const VoxelViewPointer& view, const Rect& d, CellPoint p, EventCtx& ctx) {
  if (d.height < 10 || d.width < 32 || p.row < d.height - 5 || p.row >= d.height - 2) return false;
  const std::uint16_t s = std::min<std::uint16_t>(d.width / 8, 10);
  const std::uint16_t g = (d.width - 8 * s) / 2;
  if (p.column >= g && p.column < g + 8 * s) {
    push(view, ctx, VoxelSelectSlot{static_cast<std::uint8_t>((p.column - g) / s)});
  }
  return true;
}

}  // namespace

void handle_world_canvas_pointer(const WorldCanvasPointer& canvas, const render::Event& event, EventCtx& ctx) {
  const auto* mouse = std::get_if<render::MouseEvent>(&event);
  if (ctx.phase != EventPhase::Target || !canvas.on_pointer || mouse == nullptr) return;
  const std::optional<CellPoint> p = ctx.pointer_in_bounds(event);
  const std::optional<Rect> d = ctx.bounds_rect();
  if (!p || !d) return;
  std::optional<CanvasBounds> bounds;
  if (const auto& v = canvas.viewport) bounds = CanvasBounds{v->x, v->y, v->width, v->height};
  const auto w = cell_to_canvas_point(CanvasGeometry{d->width, d->height, canvas.paint_mode, bounds}, p->column, p->row);
  if (!w) return;
  Message m = canvas.on_pointer(CanvasPointer{w->first, w->second, mouse->modifiers, mouse->kind, mouse->button});
  if (m.has_value()) ctx.messages->push_back(std::move(m));
  ctx.handled = true;
}

void handle_voxel_view_pointer(const VoxelViewPointer& view, const render::Event& event, EventCtx& ctx) {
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
        push(view, ctx, VoxelMine{});
      } else if (mouse->button == MouseButton::Right) {
        push(view, ctx, VoxelPlace{});
      } else {
        ctx.state_mut<VoxelDrag>() = VoxelDrag{true, at};
        ctx.handled = true;
      }
      break;
    case MouseEventKind::Release:
      if (mouse->button == MouseButton::Middle) {
        ctx.state_mut<VoxelDrag>().active = false;
        ctx.handled = true;
      }
      break;
    case MouseEventKind::Drag: {
      if (mouse->button != MouseButton::Middle) break;
      VoxelDrag& drag = ctx.state_mut<VoxelDrag>();
      const VoxelDrag was = drag;
      drag = VoxelDrag{true, at};
      ctx.handled = true;
      if (was.active) {
        push(view, ctx, VoxelLook{(double(at.column) - was.last.column) * 0.035, (double(was.last.row) - at.row) * 0.065});
      }
      break;
    }
    case MouseEventKind::ScrollDown: push(view, ctx, VoxelCycleSlot{1}); break;
    case MouseEventKind::ScrollUp: push(view, ctx, VoxelCycleSlot{-1}); break;
    default: break;
  }
}

}  // namespace vantok::tui
