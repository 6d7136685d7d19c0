/*
 * Flattens a widget tree into tables that link paths with ids and note which widgets take focus,
 * act as scopes or are modal. A refill empties the tables and walks the tree from the root with an
 * empty path; the lookups then search the tables without touching the widgets. Their answers
 * therefore describe the tree as it was at the last refill.
 */
#include "vantok/render/panic.hpp"
#include "vantok/tui/focus_registry.hpp"

namespace vantok::tui {
namespace {

// The result points into the map itself, so it must not be kept across a refill; a missing key
// gives null.
template <class Map, class Key>
const typename Map::mapped_type* find_value(const Map& map, const Key& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// Records a parent before its children, so `order` and `modals` end up in depth-first order. The
// whole recursion shares one `path`, which each call must hand back unchanged.
void FocusRegistry::collect(const Widget& widget, WidgetPath& path, WidgetId id, WidgetId keyed_id,
                            FocusRegistry& registry) {
  registry.paths.insert(path);
  registry.ids.insert(id);
  registry.id_by_path.insert_or_assign(path, id);
  // try_emplace keeps the first path on a clash, which lets the message name both widgets.
  if (auto [it, inserted] = registry.path_by_id.try_emplace(id, path); !inserted) {
    panic("Duplicate widget key/identity {}: paths {} and {}. Keys must be unique within the nearest keyed ancestor.",
          id, it->second, path);
  }
  if (widget.is_modal()) registry.modals.push_back({id, path});
  const FocusPolicy policy = widget.focus_policy();
  if (policy.takes_focus()) {
    registry.focusable.insert(id);
    registry.order.push_back({id, path});
  } else if (const FocusScope* scope = policy.as_scope()) {
    ScopeRecord record{id, path, *scope};
    registry.scope_by_path.insert_or_assign(path, record);
    registry.scope_by_id.insert_or_assign(id, std::move(record));
  }

  const auto children = widget.children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Widget& child = *children[i];
    IdSegment segment = child_segment(child, i);
    // Must come before the push, which moves the segment away.
    auto [child_id, child_keyed] = WidgetId::descend(id, keyed_id, segment);
    path.push(std::move(segment));
    collect(child, path, std::move(child_id), std::move(child_keyed), registry);
    path.pop();
  }
}

FocusRegistry FocusRegistry::of_tree(const Widget& root) {
  FocusRegistry registry;
  registry.refill(root);
  return registry;
}

void FocusRegistry::refill(const Widget& root) {
  // Ids left from an earlier walk would trip the duplicate check in collect.
  order.clear();
  modals.clear();
  paths.clear();
  ids.clear();
  id_by_path.clear();
  path_by_id.clear();
  focusable.clear();
  scope_by_path.clear();
  scope_by_id.clear();
  WidgetPath path;
  collect(root, path, WidgetId{}, WidgetId{}, *this);
}

const WidgetPath* FocusRegistry::path_of(const WidgetId& id) const { return find_value(path_by_id, id); }
const WidgetId* FocusRegistry::id_of(const WidgetPath& path) const { return find_value(id_by_path, path); }
const ScopeRecord* FocusRegistry::scope(const WidgetId& id) const { return find_value(scope_by_id, id); }
const ScopeRecord* FocusRegistry::scope_at(const WidgetPath& path) const { return find_value(scope_by_path, path); }

const FocusEntry* FocusRegistry::first_under(const WidgetPath& path) const {
  for (const FocusEntry& entry : order) {
    if (entry.path.starts_with(path)) return &entry;
  }
  return nullptr;
}

std::vector<const FocusEntry*> FocusRegistry::entries_under(const WidgetPath& path) const {
  std::vector<const FocusEntry*> entries;
  for (const FocusEntry& entry : order) {
    if (entry.path.starts_with(path)) entries.push_back(&entry);
  }
  return entries;
}

// With a modal active, a scope outside it, or none at all, becomes the modal's own path.
std::optional<WidgetPath> FocusRegistry::clamp_to_modal(std::optional<WidgetPath> scope) const {
  const FocusEntry* modal = active_modal();
  if (modal == nullptr) return scope;
  if (scope && scope->starts_with(modal->path)) return scope;
  return modal->path;
}

}  // namespace vantok::tui
