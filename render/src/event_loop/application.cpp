/*
 * Moves mouse events from terminal to viewport coordinates before dispatch, drops those outside
 * the viewport and passes other events through in order.
 */
#include "vantok/render/application.hpp"

namespace vantok::render {

RenderResult<bool> Application::dispatch_event_in_viewport(std::span<const Event> batch, Rect viewport) {
  bool pointer_outside = false;
  std::vector<Event> translated = translate_events_to_viewport(batch, viewport, pointer_outside);
  if (auto dispatched = dispatch_event(translated); !dispatched) return std::unexpected(dispatched.error());
  // False when the batch held nothing but outside mouse events; the event loop takes true as a
  // reason to draw.
  return !translated.empty();
}

std::vector<Event> translate_events_to_viewport(std::span<const Event> batch, Rect viewport, bool& pointer_outside) {
  std::vector<Event> translated;
  translated.reserve(batch.size());
  for (const Event& event : batch) {
    const auto* mouse = std::get_if<MouseEvent>(&event);
    if (!mouse) {
      translated.push_back(event);
      continue;
    }
    // Signed 32-bit arithmetic lets a pointer left of or above the viewport turn negative instead
    // of wrapping: with x at 2, column 5 becomes 3, while column 1 becomes -1 and is dropped.
    std::int32_t column = std::int32_t{mouse->column} - viewport.x;
    std::int32_t row = std::int32_t{mouse->row} - viewport.y;
    if (column < 0 || row < 0 || column >= viewport.width) {
      pointer_outside = true;
      continue;
    }
    pointer_outside = row >= viewport.height;
    if (pointer_outside) continue;
    MouseEvent moved = *mouse;
    moved.column = static_cast<std::uint16_t>(column);
    moved.row = static_cast<std::uint16_t>(row);
    translated.emplace_back(std::in_place_type<MouseEvent>, moved);
  }
  return translated;
}

}  // namespace vantok::render
