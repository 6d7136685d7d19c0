#pragma once
// Pointer reports for the desk's update tests.

#include "vantok/tui/widgets/canvas_pointer.hpp"

namespace vantok::playground::desk::testing {

// A pointer report at (x, y) of `kind`, with the left button.
inline tui::CanvasPointer pointer(double x, double y, render::MouseEventKind kind = render::MouseEventKind::Press) {
  tui::CanvasPointer p;
  p.x = x;
  p.y = y;
  p.kind = kind;
  return p;
}

}  // namespace vantok::playground::desk::testing
