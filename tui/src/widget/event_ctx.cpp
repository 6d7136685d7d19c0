/*
 * Answers a widget's questions about where an event happened and how far its content is scrolled.
 * The pointer position starts in screen cells, and geometry supplies the origin and drawn
 * rectangle recorded for this path when it was rendered. The methods build on each other: first
 * the origin is taken off, then the drawn rectangle, then the border and header. Without a
 * recorded rectangle, the methods that need one return nothing, while content_rows falls back to a
 * default height.
 */
#include "vantok/tui/event_ctx.hpp"

#include <algorithm>

#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/content_viewer_state.hpp"

namespace vantok::tui {

// An override wins over the event's own position and also gives a pointer to events that are not
// mouse events, such as keys.
std::optional<Offset> EventCtx::pointer(const render::Event& event) const {
  if (shared->pointer_override) return *shared->pointer_override;
  if (const auto* mouse = std::get_if<render::MouseEvent>(&event)) return Offset{mouse->column, mouse->row};
  return std::nullopt;
}

// The record is preferred because it holds the origin and the unclipped local rectangle. Entries
// in the bounds table are already in screen cells, hence the zero origin beside them.
std::pair<Offset, std::optional<Rect>> EventCtx::geometry() const {
  {
    auto records = shared->records.borrow();
    if (auto it = records->find(path); it != records->end()) return {it->second.origin, it->second.drawn};
  }
  if (bounds != nullptr) {
    auto table = bounds->borrow();
    if (auto it = table->find(path); it != table->end()) return {Offset{}, it->second};
  }
  return {Offset{}, std::nullopt};
}

std::optional<CellPoint> EventCtx::pointer_from_origin(const render::Event& event) const {
  const std::optional<Offset> p = pointer(event);
  if (!p) return std::nullopt;
  const Offset origin = geometry().first;
  // The difference is taken in 64 bits, where it cannot overflow, before it is brought into cell
  // range.
  return CellPoint{cells::clamp(std::int64_t{p->x} - origin.x), cells::clamp(std::int64_t{p->y} - origin.y)};
}

// The right and bottom edges are outside: with a drawn x of 5 and a width of 10, column 5 gives 0,
// column 14 gives 9 and column 15 gives nothing.
std::optional<CellPoint> EventCtx::pointer_in_bounds(const render::Event& event) const {
  const std::optional<CellPoint> rel = pointer_from_origin(event);
  const std::optional<Rect> drawn = geometry().second;
  if (!rel || !drawn) return std::nullopt;
  if (rel->column < drawn->x || rel->column >= drawn->right() || rel->row < drawn->y || rel->row >= drawn->bottom()) {
    return std::nullopt;
  }
  return CellPoint{static_cast<std::uint16_t>(rel->column - drawn->x), static_cast<std::uint16_t>(rel->row - drawn->y)};
}

std::optional<Rect> EventCtx::bounds_rect() const { return geometry().second; }

// Neither clamped nor tested against the bounds, so a pointer left of or above the rectangle gives
// negative values: pointer 5, origin 10 and drawn x 2 give -7.
std::optional<Offset> EventCtx::pointer_in_inner(const render::Event& event) const {
  const std::optional<Offset> p = pointer(event);
  const auto [origin, drawn] = geometry();
  if (!p || !drawn) return std::nullopt;
  return Offset{p->x - origin.x - drawn->x, p->y - origin.y - drawn->y};
}

std::uint16_t EventCtx::content_rows(bool bordered, std::uint16_t default_height, std::uint16_t header_rows) const {
  const std::optional<Rect> drawn = geometry().second;
  std::uint16_t h = drawn ? drawn->height : default_height;
  if (bordered) h = cells::sub(h, 2);
  return cells::sub(h, header_rows);
}

// The inset applies to all four sides, the header only to the top. With inset 1, two header rows
// and a height of 10, rows 3 to 8 are content and come back as 0 to 5.
std::optional<CellPoint> EventCtx::pointer_in_content(const render::Event& event, std::uint8_t inset,
                                                      std::uint16_t header_rows) const {
  const std::optional<CellPoint> p = pointer_in_bounds(event);
  const std::optional<Rect> drawn = geometry().second;
  if (!p || !drawn) return std::nullopt;
  const std::uint32_t top = std::uint32_t{inset} + header_rows;
  if (p->column < inset || p->column >= cells::sub(drawn->width, inset) || p->row < top ||
      p->row >= cells::sub(drawn->height, inset)) {
    return std::nullopt;
  }
  return CellPoint{static_cast<std::uint16_t>(p->column - inset), static_cast<std::uint16_t>(p->row - top)};
}

void EventCtx::scroll_content(const render::Event& event, std::uint64_t total_lines, std::uint16_t default_height,
                              bool bordered) {
  using render::KeyCode;
  if (total_lines == 0 || phase != EventPhase::Target) return;
  const std::uint64_t g = content_rows(bordered, default_height, 0);
  if (g == 0) return;
  const auto* key = std::get_if<render::KeyEvent>(&event);
  const auto* mouse = std::get_if<render::MouseEvent>(&event);
  const bool wheel = mouse != nullptr && (mouse->kind == render::MouseEventKind::ScrollDown ||
                                          mouse->kind == render::MouseEventKind::ScrollUp);
  ContentViewerState& state = state_mut<ContentViewerState>();
  if (key == nullptr && !wheel) return;
  const std::uint64_t max = total_lines > g ? total_lines - g : 0;
  // The stored offset may lie past the end if the content has shrunk, so it is pulled back before
  // moving. At offset 90 with 50 lines and 20 rows the maximum is 30, and Up leads to 29.
  const std::uint64_t h = std::min(state.offset, max);
  auto down = [&](std::uint64_t by) { return std::min(h > UINT64_MAX - by ? UINT64_MAX : h + by, max); };
  auto up = [&](std::uint64_t by) { return h > by ? h - by : 0; };
  std::uint64_t n = h;
  if (wheel) {
    n = mouse->kind == render::MouseEventKind::ScrollDown ? down(3) : up(3);
    state.offset = n;
    // A wheel step that moves nothing leaves the event unhandled, while a scroll key is marked
    // handled even at the end of the content.
    if (n != h) handled = true;
    return;
  }
  switch (key->code.kind()) {
    case KeyCode::Kind::Up: n = up(1); break;
    case KeyCode::Kind::Down: n = down(1); break;
    case KeyCode::Kind::Home: n = 0; break;
    case KeyCode::Kind::End: n = max; break;
    case KeyCode::Kind::PageUp: n = up(g); break;
    case KeyCode::Kind::PageDown: n = down(g); break;
    default: return;
  }
  state.offset = n;
  handled = true;
}

// A layout context needs a theme, so there is none without it. The event's time takes the place of
// the frame time.
std::optional<LayoutCtx> EventCtx::layout_ctx() const {
  if (theme == nullptr) return std::nullopt;
  return LayoutCtx{path, id, keyed_id, now, context_setting, shared, theme, frame_counter};
}

}  // namespace vantok::tui
