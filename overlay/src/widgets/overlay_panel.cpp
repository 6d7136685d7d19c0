/*
 * Turns terminal mouse reports into moves of the panel or into mouse events in the panel's own
 * cells, counted from 0. handle_mouse() first lets a drag by the top row consume the report; the
 * rest becomes a hover move or passes through meaning(), and is appended to events. The drag and
 * hover state lives from one report to the next, so reports must come in order. A drag changes
 * placement, not rect, which stays as it was here.
 */
#include "vantok/overlay/overlay_panel.hpp"

#include <algorithm>
#include <optional>

namespace vantok::overlay {
namespace {

using render::MouseButton;
using render::MouseEvent;
using render::MouseEventKind;

constexpr std::uint16_t kModifierBits = 4 | 8 | 16;
constexpr std::uint16_t kWheelUp = 64;
constexpr std::uint16_t kWheelDown = 65;

// Keeps 0 at 0, where subtracting would wrap to 65535.
std::uint16_t zero_based(std::uint16_t v) { return v == 0 ? 0 : v - 1; }

// What a report means to the app, before it is placed in the box's cells.
struct Meaning {
  MouseEventKind kind;
  MouseButton button = MouseButton::Left;
  // Reported at the nearest cell of the box when the pointer is outside.
  bool clamped_outside = false;
};

std::optional<Meaning> meaning(const MouseReport& report, bool inside) {
  switch (report.kind) {
    case MouseReport::LeftPress:
      if (inside) return Meaning{MouseEventKind::Press};
      return std::nullopt;
    // Drags and releases count outside too, so an app that saw the press also learns how it ended.
    case MouseReport::LeftDrag: return Meaning{MouseEventKind::Drag, MouseButton::Left, true};
    case MouseReport::LeftRelease: return Meaning{MouseEventKind::Release, MouseButton::Left, true};
    case MouseReport::RightPress:
      if (inside) return Meaning{MouseEventKind::Press, MouseButton::Right};
      return std::nullopt;
    default: break;
  }
  // A wheel turn with modifiers must still match: 80 is 64 plus 16, and masking leaves 64.
  const std::uint16_t base = report.buttons & ~kModifierBits;
  if (base == kWheelUp) return Meaning{MouseEventKind::ScrollUp, MouseButton::Left, true};
  if (base == kWheelDown) return Meaning{MouseEventKind::ScrollDown, MouseButton::Left, true};
  return std::nullopt;
}

}  // namespace

render::KeyModifiers remap_modifiers(std::uint16_t buttons) {
  std::uint8_t bits = render::KeyModifiers::NONE;
  if (buttons & 4) bits |= render::KeyModifiers::SHIFT;
  if (buttons & 8) bits |= render::KeyModifiers::ALT;
  if (buttons & 16) bits |= render::KeyModifiers::CONTROL;
  return render::KeyModifiers{bits};
}

bool OverlayPanel::hit(const MouseReport& report) const {
  // Reports count from 1, so a 0 is refused before the subtraction can wrap.
  if (!visible || report.column < 1 || report.row < 1) return false;
  const std::uint16_t x = report.column - 1;
  const std::uint16_t y = report.row - 1;
  return x >= rect.x && x < rect.right() && y >= rect.y && y < rect.bottom();
}

void OverlayPanel::handle_mouse(const MouseReport& report) {
  const std::uint16_t x = zero_based(report.column);
  const std::uint16_t y = zero_based(report.row);
  const bool inside = hit(report);
  // Each left press decides anew whether a drag runs, which also clears one whose release never
  // arrived. A press below the top row goes on to the app.
  if (draggable && report.kind == MouseReport::LeftPress) {
    dragging = inside && y == rect.y;
    if (inside) drag_offset = x - rect.x;
    if (dragging) return;
  } else if (dragging && (report.kind == MouseReport::LeftDrag || report.kind == MouseReport::LeftRelease)) {
    // Keeps the grabbed cell under the pointer: with rect.x 10 and a press at x 13 the offset is
    // 3, so x 30 puts the left edge at 27, and x 2 stops at 0.
    placement = {PanelPlacement::Free, x > drag_offset ? std::uint16_t(x - drag_offset) : std::uint16_t(0), y};
    moved = true;
    if (report.kind == MouseReport::LeftRelease) dragging = false;
    return;
  }
  // Events are placed in the box's cells; an empty box has none.
  if (!visible || rect.is_empty()) return;

  const render::KeyModifiers modifiers = remap_modifiers(report.buttons);
  if (report.kind == MouseReport::Move) {
    if (inside) {
      hovered = true;
      events.emplace_back(MouseEvent{MouseEventKind::Move, MouseButton::Left, std::uint16_t(x - rect.x),
                                     std::uint16_t(y - rect.y), modifiers});
    } else if (hovered) {
      // Just past the box's bottom-right cell: the app's hover ends.
      hovered = false;
      events.emplace_back(MouseEvent{MouseEventKind::Move, MouseButton::Left, rect.width, rect.height, modifiers});
    }
    return;
  }
  const std::optional<Meaning> m = meaning(report, inside);
  if (!m || (!inside && !m->clamped_outside)) return;
  // Outside, a drag keeps reporting at the box's nearest edge.
  const std::uint16_t cx = std::clamp<std::uint16_t>(x, rect.x, std::uint16_t(rect.right() - 1));
  // The empty box was turned away above, so the upper bound is not below the lower one.
  const std::uint16_t cy = std::clamp<std::uint16_t>(y, rect.y, std::uint16_t(rect.bottom() - 1));
  events.emplace_back(MouseEvent{m->kind, m->button, std::uint16_t(cx - rect.x), std::uint16_t(cy - rect.y), modifiers});
}

}  // namespace vantok::overlay
