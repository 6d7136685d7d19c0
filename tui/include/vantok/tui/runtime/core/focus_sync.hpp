#pragma once
// Keeping the focus in step with a freshly mounted or laid-out tree.

#include "vantok/tui/focus_manager.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui::core {

// Rebuilds the focus registry from `root` (unless `keep_registry`: the
// registry already describes it) and repairs the focus: modals that
// closed give back the focus they saved, new modals save it and take it,
// focus stays inside the innermost modal, a focused widget that is gone or
// no longer focusable yields to the first focusable one, and the scopes
// around the focused widget remember it.
void sync_focus(FocusManager& focus, const Widget& root, bool keep_registry = false);

}  // namespace vantok::tui::core
