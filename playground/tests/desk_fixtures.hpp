#pragma once
// Inputs the desk's tests build their cases from: the demo data with a
// change, and pointer reports.

#include <functional>

#include "desk/state.hpp"
#include "vantok/tui/widgets/canvas_pointer.hpp"

namespace vantok::playground::desk::testing {

// The demo desk after `change`.
inline DeskApp with(const std::function<void(DeskApp&)>& change) {
  DeskApp app = desk_demo_data();
  change(app);
  return app;
}

// A pointer report at (x, y) of `kind`, with the left button.
inline tui::CanvasPointer pointer(double x, double y, render::MouseEventKind kind = render::MouseEventKind::Press) {
  tui::CanvasPointer p;
  p.x = x;
  p.y = y;
  p.kind = kind;
  return p;
}

}  // namespace vantok::playground::desk::testing
