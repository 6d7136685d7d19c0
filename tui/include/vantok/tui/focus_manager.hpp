#pragma once
// The keyboard focus of one runtime: the focused widget, the registry of the
// current frame, the modal traps seen so far and the focus each scope last
// held. Every focus movement of the framework is one of its operations;
// focus always stays inside the innermost modal trap.

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vantok/tui/focus_registry.hpp"

namespace vantok::tui {

struct ModalEntry {
  WidgetId modal;
  std::optional<WidgetId> saved_focus;  // what had focus when the modal appeared
};

class FocusManager {
 public:
  const std::optional<WidgetId>& focused() const { return focused_; }
  const FocusRegistry& registry() const { return registry_; }
  void set_registry(FocusRegistry registry) { registry_ = std::move(registry); }
  // The registry collected again from `root`, in place.
  void refill_registry(const Widget& root) { registry_.refill(root); }
  std::vector<ModalEntry>& modal_stack() { return modal_stack_; }
  const std::unordered_map<WidgetId, WidgetId>& memory() const { return memory_; }

  std::optional<WidgetId> lookup(const WidgetPath& path) const;
  const WidgetPath* focused_path() const;
  // True when the focus changed; a new focus is remembered by its scopes.
  bool set_focused(std::optional<WidgetId> id);
  void remember_focus(const WidgetId& id);
  void prune_memory();
  void forget(const WidgetId& id);
  bool blur();
  bool request_focus(const WidgetPath& path);
  std::optional<FocusEntry> resolve_target(const WidgetPath& path) const;
  std::optional<FocusEntry> focusable_under(const WidgetId& id, const WidgetPath& path) const;

  void focus_next() { step(containing_scope(), true); }
  void focus_prev() { step(containing_scope(), false); }
  void focus_next_in(const std::optional<WidgetPath>& scope) { step(scope_for(scope), true); }
  void focus_prev_in(const std::optional<WidgetPath>& scope) { step(scope_for(scope), false); }
  void cycle_all(bool forward);
  void cycle_within(const WidgetPath& scope, bool forward);

  std::vector<WidgetPath> enclosing_scopes(const WidgetPath& path) const;
  std::optional<WidgetPath> containing_scope() const;
  std::optional<WidgetPath> scope_for(const std::optional<WidgetPath>& path) const;

 private:
  void step(std::optional<WidgetPath> scope, bool forward);
  void cycle(const std::vector<const FocusEntry*>& candidates, bool forward);

  std::optional<WidgetId> focused_;
  FocusRegistry registry_;
  std::vector<ModalEntry> modal_stack_;
  std::unordered_map<WidgetId, WidgetId> memory_;  // scope id → last focused inside it
};

}  // namespace vantok::tui
