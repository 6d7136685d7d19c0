#include "vantok/tui/runtime/core/tree_walk.hpp"

#include "vantok/render/panic.hpp"

namespace vantok::tui::core {

namespace {

void walk(const Widget& widget, const WidgetPath& path, const WidgetId& id, const WidgetId& keyed,
          const TreeVisitor& visit) {
  visit(widget, path, id);
  std::size_t position = 0;
  for (auto list : {widget.children(), widget.retained_children()}) {
    for (const WidgetBox& child : list) {
      IdSegment segment = child_segment(*child, position++);
      WidgetId::Descended next = WidgetId::descend(id, keyed, segment);
      walk(*child, path.with_segment(std::move(segment)), next.id, next.keyed_id, visit);
    }
  }
}

void sync(const Widget& widget, const WidgetPath& path, const WidgetId& id, SharedState& shared, SyncPhase phase) {
  SyncCtx ctx{path, id, shared, phase};
  widget.sync_state(ctx);
}

bool is_prefix_of_any(const WidgetPath& path, const std::vector<WidgetPath>& paths) {
  for (const WidgetPath& other : paths) {
    if (other.starts_with(path)) return true;
  }
  return false;
}

bool under_any(const WidgetPath& path, const std::vector<WidgetPath>& prefixes) {
  for (const WidgetPath& prefix : prefixes) {
    if (path.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

void walk_widget_tree(const Widget& root, const TreeVisitor& visit) { walk(root, {}, {}, {}, visit); }

void mount_tree(const Widget& root, SharedState& shared, bool force) {
  walk_widget_tree(root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    const bool mounted = shared.mark_mounted(id, widget.type_id());
    if (mounted && !force) return;
    sync(widget, path, id, shared, mounted ? SyncPhase::Resynced : SyncPhase::Mounted);
  });
}

void unmount_tree(const Widget& root, SharedState& shared) {
  walk_widget_tree(root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    if (shared.mounted_types.contains(id)) sync(widget, path, id, shared, SyncPhase::Unmounted);
  });
}

IdentityMap check_identities(const Widget& root) {
  IdentityMap identities;
  walk_widget_tree(root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    auto [it, inserted] = identities.try_emplace(id, path, widget.type_id());
    if (!inserted) {
      panic(
          "Duplicate widget key/identity {}: paths {} and {}. Keys must be unique within the nearest keyed ancestor "
          "(including retained children).",
          id, it->second.first, path);
    }
  });
  return identities;
}

IdSet unmount_removed(const Widget& old_root, const IdentityMap& identities, bool root_changed, SharedState& shared) {
  IdSet removed;
  walk_widget_tree(old_root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    if (!root_changed) {
      auto it = identities.find(id);
      if (it != identities.end() && it->second.second == widget.type_id()) return;
    }
    removed.insert(id);
    sync(widget, path, id, shared, SyncPhase::Unmounted);
  });
  return removed;
}

std::optional<WidgetId> find_id_at_path(const Widget& old_root, const WidgetPath& target) {
  std::optional<WidgetId> found;
  walk_widget_tree(old_root, [&](const Widget&, const WidgetPath& path, const WidgetId& id) {
    if (!found && path == target) found = id;
  });
  return found;
}

std::vector<WidgetPath> collect_paths(const Widget& old_root, const IdSet& ids, bool inside) {
  std::vector<WidgetPath> paths;
  walk_widget_tree(old_root, [&](const Widget&, const WidgetPath& path, const WidgetId& id) {
    if (ids.contains(id) == inside) paths.push_back(path);
  });
  return paths;
}

std::vector<ExitCandidate> collect_exit_candidates(const Widget& old_root, const IdSet& removed,
                                                   const std::vector<WidgetPath>& surviving,
                                                   const RectByPath& previous_bounds) {
  std::vector<ExitCandidate> candidates;
  walk_widget_tree(old_root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    if (!removed.contains(id) || is_prefix_of_any(path, surviving)) return;
    const WidgetTimelines* timelines = widget.timeline();
    if (timelines == nullptr || !timelines->exit) return;
    auto rect = previous_bounds.find(path);
    if (rect == previous_bounds.end()) return;
    candidates.push_back(ExitCandidate{path, rect->second, *timelines->exit});
  });
  return candidates;
}

IdSet collect_ids_under(const Widget& layer_root, const std::vector<WidgetPath>& paths) {
  IdSet ids;
  walk_widget_tree(layer_root, [&](const Widget&, const WidgetPath& path, const WidgetId& id) {
    if (under_any(path, paths)) ids.insert(id);
  });
  return ids;
}

ScopeRegistry collect_resource_scopes(const Widget& root, const ScopeRegistry& previous, std::uint64_t& counter,
                                      bool root_changed, const IdSet& removed) {
  ScopeRegistry registry;
  std::unordered_map<WidgetPath, ScopePath> scope_of;
  walk_widget_tree(root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    ScopePath parent;
    if (!path.is_root()) {
      WidgetPath parent_path = path;
      parent_path.pop();
      auto it = scope_of.find(parent_path);
      if (it == scope_of.end()) panic("resource scope of parent {} missing", parent_path);
      parent = it->second;
    }
    std::optional<std::string_view> name = widget.resource_scope();
    if (!name) {
      scope_of.emplace(path, std::move(parent));
      return;
    }
    const ScopeEntry* parent_before = previous.find(parent);
    const ScopeEntry* parent_now = registry.find(parent);
    const bool parent_stable = (parent_before == nullptr && parent_now == nullptr) ||
                               (parent_before != nullptr && parent_now != nullptr && parent_before->id == parent_now->id);
    ScopePath scope = std::move(parent);
    scope.emplace_back(*name);
    const ScopeEntry* before = previous.find(scope);
    const bool keeps_id =
        before != nullptr && parent_stable && !root_changed && before->owner == id && !removed.contains(id);
    const std::uint64_t scope_id = keeps_id ? before->id : ++counter;
    if (!registry.insert(scope, ScopeEntry{id, scope_id})) {
      panic("Duplicate resource scope {} at widget path {}", display_scope(scope), path);
    }
    scope_of.emplace(path, std::move(scope));
  });
  return registry;
}

}  // namespace vantok::tui::core
