#pragma once
// The focus facts of one frame, collected by one pre-order walk of the
// widget tree: the focus order, the modal traps, the focus scopes and the
// two-way map between every widget's path and its identity.

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vantok/tui/flat_table.hpp"
#include "vantok/tui/focus_policy.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

struct FocusEntry {
  WidgetId id;
  WidgetPath path;
  friend bool operator==(const FocusEntry&, const FocusEntry&) = default;
};

struct ScopeRecord {
  WidgetId id;
  WidgetPath path;
  FocusScope scope;
  friend bool operator==(const ScopeRecord&, const ScopeRecord&) = default;
};

class FocusRegistry {
 public:
  // Walks `widget` and the subtree reached through `children` into
  // `registry`. `path` holds the widget's path and is restored on return.
  // Two widgets with one identity stop the program.
  static void collect(const Widget& widget, WidgetPath& path, WidgetId id, WidgetId keyed_id,
                      FocusRegistry& registry);
  // The registry of a whole tree, from its root.
  static FocusRegistry of_tree(const Widget& root);
  // This registry emptied and collected from `root` again; the tables keep
  // their storage.
  void refill(const Widget& root);

  const WidgetPath* path_of(const WidgetId& id) const;
  const WidgetId* id_of(const WidgetPath& path) const;
  const ScopeRecord* scope(const WidgetId& id) const;
  const ScopeRecord* scope_at(const WidgetPath& path) const;
  bool is_focusable(const WidgetId& id) const { return focusable.contains(id); }
  bool contains_path(const WidgetPath& path) const { return paths.contains(path); }
  // The first entry of the focus order inside `path` (the root: the first).
  const FocusEntry* first_under(const WidgetPath& path) const;
  std::vector<const FocusEntry*> entries_under(const WidgetPath& path) const;
  // With a modal open, a scope outside it (or none) becomes the modal's path.
  std::optional<WidgetPath> clamp_to_modal(std::optional<WidgetPath> scope) const;
  const FocusEntry* active_modal() const { return modals.empty() ? nullptr : &modals.back(); }

  std::vector<FocusEntry> order;   // focusable widgets, pre-order
  std::vector<FocusEntry> modals;  // modal traps, pre-order; the last is active
  FlatSet<WidgetPath> paths;
  FlatSet<WidgetId> ids;
  FlatMap<WidgetPath, WidgetId> id_by_path;
  FlatMap<WidgetId, WidgetPath> path_by_id;
  FlatSet<WidgetId> focusable;
  FlatMap<WidgetPath, ScopeRecord> scope_by_path;
  FlatMap<WidgetId, ScopeRecord> scope_by_id;
};

}  // namespace vantok::tui
