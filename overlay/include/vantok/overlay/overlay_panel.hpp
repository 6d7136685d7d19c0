#pragma once
// A box drawn over the child's screen that works with the mouse: routed
// reports on it become mouse events for its app, in the box's own cells,
// and a left press on its top row drags it to a free position.

#include <cstdint>
#include <vector>

#include "vantok/overlay/mouse_report.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/input_event.hpp"

namespace vantok::overlay {

// Where the box sits: one of the corners, or a free position set by dragging.
struct PanelPlacement {
  enum Kind : std::uint16_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3, Free = 4 };
  std::uint16_t kind = TopRight;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const PanelPlacement&, const PanelPlacement&) = default;
};

struct OverlayPanel {
  bool dragging = false;
  // The column within the box where the drag began.
  std::uint16_t drag_offset = 0;
  bool visible = false;
  // The box's cells on the terminal, 0-based; valid while visible.
  render::Rect rect;
  PanelPlacement placement;
  // The placement changed by dragging since the box was last laid out.
  bool moved = false;
  bool hovered = false;
  bool draggable = true;
  // Mouse events waiting for the app.
  std::vector<render::Event> events;

  // The report falls on the visible box.
  bool hit(const MouseReport& report) const;
  // Drags the box or queues the report as an event in the box's cells.
  void handle_mouse(const MouseReport& report);
};

// Shift (4), alt (8) and control (16) of a report's button code.
render::KeyModifiers remap_modifiers(std::uint16_t buttons);

}  // namespace vantok::overlay
