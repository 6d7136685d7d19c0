/*
 * Settles the focus after the tree changed. A candidate starts as the present focus, is replaced
 * as modals close and open, and is then checked against the registry and the active modal before
 * it is set and remembered.
 */
#include "vantok/tui/runtime/core/focus_sync.hpp"

#include <algorithm>

namespace vantok::tui::core {

namespace {

std::optional<WidgetId> first_under(const FocusRegistry& registry, const WidgetPath& path) {
  const FocusEntry* entry = registry.first_under(path);
  return entry ? std::optional(entry->id) : std::nullopt;
}

}  // namespace

void sync_focus(FocusManager& focus, const Widget& root, bool keep_registry) {
  std::optional<WidgetId> candidate = focus.focused();
  if (!keep_registry) focus.refill_registry(root);
  const FocusRegistry& registry = focus.registry();
  std::vector<ModalEntry>& stack = focus.modal_stack();

  auto is_open = [&](const WidgetId& id) {
    return std::any_of(registry.modals.begin(), registry.modals.end(), [&](const FocusEntry& m) { return m.id == id; });
  };
  // Closed modals are popped from the top only. When several closed together, the lowest of them
  // decides, as its saved focus overwrites the others.
  while (!stack.empty() && !is_open(stack.back().modal)) {
    candidate = std::move(stack.back().saved_focus);
    stack.pop_back();
  }
  for (const FocusEntry& modal : registry.modals) {
    const bool known = std::any_of(stack.begin(), stack.end(), [&](const ModalEntry& e) { return e.modal == modal.id; });
    if (known) continue;
    // The focus from before is saved first, then moved inside. With two modals opening at once,
    // the second saves the first one's initial focus.
    stack.push_back(ModalEntry{modal.id, candidate});
    candidate = first_under(registry, modal.path);
  }
  focus.prune_memory();

  std::optional<WidgetId> next;
  if (candidate && registry.is_focusable(*candidate)) {
    next = std::move(candidate);
  } else if (!registry.order.empty()) {
    next = registry.order.front().id;
  }
  if (const FocusEntry* modal = registry.active_modal()) {
    const WidgetPath* path = next ? registry.path_of(*next) : nullptr;
    // The modal has the last word: without a focusable widget inside it, nothing is focused.
    if (path == nullptr || !path->starts_with(modal->path)) next = first_under(registry, modal->path);
  }
  focus.set_focused(next);
  if (next) focus.remember_focus(*next);
}

}  // namespace vantok::tui::core
