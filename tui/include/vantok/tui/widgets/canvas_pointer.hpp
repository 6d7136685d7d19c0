#pragma once
// Pointer handling of the world canvas: it reports mouse events in its own
// canvas coordinates. The widget calls this from its `handle_event`; the app
// turns what it reports into its own message through the handler it gave
// the widget.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "vantok/render/input_event.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/widgets/world_viewport.hpp"

namespace vantok::tui {

// What a world canvas's app handler receives.
struct CanvasPointer {
  double x = 0;
  double y = 0;
  render::KeyModifiers modifiers;
  render::MouseEventKind kind = render::MouseEventKind::Press;
  render::MouseButton button = render::MouseButton::Left;
  friend bool operator==(const CanvasPointer&, const CanvasPointer&) = default;
};

// What a world canvas's pointer handling reads of it.
struct WorldCanvasPointer {
  std::optional<WorldViewport> viewport;  // none: the dot grid's own coordinates
  std::uint8_t paint_mode = 0;
  Handler<const CanvasPointer&> on_pointer;  // empty: the mouse is ignored
};

// Forwards every mouse event over the canvas, at the target only, in canvas
// coordinates.
void handle_world_canvas_pointer(const WorldCanvasPointer& canvas, const render::Event& event, EventCtx& ctx);

}  // namespace vantok::tui
