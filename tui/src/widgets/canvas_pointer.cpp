/*
 * Translates a mouse event over a world canvas from cells into canvas coordinates, calls the
 * canvas's pointer callback and queues the message it returns. An event whose position cannot be
 * mapped is left unhandled.
 */
#include "vantok/tui/widgets/canvas_pointer.hpp"

namespace vantok::tui {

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
  // An empty message is not queued, yet the event still counts as handled.
  if (m.has_value()) ctx.messages->push_back(std::move(m));
  ctx.handled = true;
}

}  // namespace vantok::tui
