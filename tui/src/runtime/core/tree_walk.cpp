/*
 * Visits a widget tree parent first, with each widget's path and identity, and builds the steps of
 * a rebuild on that walk. check_identities() maps the new tree, unmount_removed() compares the old
 * tree with that map, collect_resource_scopes() carries scope ids over, and mounting then syncs
 * the new widgets with the shared state. MountPass also remembers the widgets it visited, so a
 * further pass over the same tree can skip working out paths and ids.
 */
#include "vantok/tui/runtime/core/tree_walk.hpp"

#include "vantok/render/panic.hpp"
#include "vantok/tui/layout_ctx.hpp"

namespace vantok::tui::core {

namespace {

// One path and one id pair, changed in place on the way down and restored on
// the way up: a step costs a segment, not copies of whole chains.
struct Cursor {
  WidgetPath path;
  WidgetId id;
  // The id of the nearest keyed widget at or above this place. A key further down continues from
  // it, so the indices in between drop out of the id.
  WidgetId keyed_id;
};

template <class Visit>
void walk(const Widget& widget, Cursor& at, Visit& visit) {
  visit(widget, std::as_const(at.path), std::as_const(at.id));
  // The count runs on from the children into the retained ones, so two children give the first
  // retained child without a key index 2. Route lookups count the same way.
  std::size_t position = 0;
  for (auto list : {widget.children(), widget.retained_children()}) {
    for (const WidgetBox& child : list) {
      const IdSegment segment = child_segment(*child, position++);
      detail::step_through(at, segment, [&] { walk(*child, at, visit); });
    }
  }
}

template <class Visit>
void walk_tree(const Widget& root, Visit&& visit) {
  Cursor at;
  walk(root, at, visit);
}

void sync(const Widget& widget, const WidgetPath& path, const WidgetId& id, SharedState& shared, SyncPhase phase) {
  SyncCtx ctx{path, id, shared, phase};
  widget.sync_state(ctx);
}

// True when the path is at or above one of the others; under_any() asks the opposite, whether it
// is at or below one. A path counts as its own prefix in both.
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

void walk_widget_tree(const Widget& root, const TreeVisitor& visit) { walk_tree(root, visit); }

// Tells whether a sync call can have any effect, so that mounting can pass over widgets with the
// empty default. A wrong true costs only an empty call, but a wrong false would leave a widget
// without its state.
bool has_sync_hook(const Widget& widget) {
#if defined(__GNUC__) && !defined(__clang__)
  // The final overrider's address, through g++'s bound member function
  // extension; a widget that keeps the empty default has nothing to sync.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  using Hook = void (*)(const Widget*, SyncCtx&);
  // Worked out once, from a widget that overrides nothing; a widget whose hook has another address
  // has its own override.
  static const Hook plain = [] {
    struct Plain final : WidgetOf<Plain> {};
    const Plain p;
    return reinterpret_cast<Hook>(static_cast<const Widget&>(p).*(&Widget::sync_state));
  }();
  return reinterpret_cast<Hook>(widget.*(&Widget::sync_state)) != plain;
#pragma GCC diagnostic pop
#else
  (void)widget;
  // The address cannot be read here, so each widget is taken to have a hook and the default is
  // simply called.
  return true;
#endif
}

WidgetId id_of_path(const WidgetPath& path) {
  // A key continues the nearest keyed ancestor's id, an index the parent's:
  // the id is every key of the path, then the indices after the last key.
  const std::span<const IdSegment> segments = path.segments();
  // The size stands for no key found. For the path key a, index 2, key b, index 0, the search
  // stops at b, and the id becomes a, b, 0.
  std::size_t last_key = segments.size();
  for (std::size_t i = segments.size(); i-- > 0;) {
    if (segments[i].is_key()) {
      last_key = i;
      break;
    }
  }
  WidgetId id;
  // Without a key the id has the same segments as the path.
  if (last_key == segments.size()) {
    for (const IdSegment& s : segments) id.push(s);
    return id;
  }
  for (std::size_t i = 0; i <= last_key; ++i) {
    if (segments[i].is_key()) id.push(segments[i]);
  }
  for (std::size_t i = last_key + 1; i < segments.size(); ++i) id.push(segments[i]);
  return id;
}

void mount_tree(const Widget& root, SharedState& shared, bool force) {
  walk_tree(root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    // Marked before the hook test, so widgets without a hook are recorded too: unmount_tree() and
    // carry_over() go by these records.
    const bool mounted = shared.mark_mounted(id, widget.type_id());
    if ((mounted && !force) || !has_sync_hook(widget)) return;
    sync(widget, path, id, shared, mounted ? SyncPhase::Resynced : SyncPhase::Mounted);
  });
}

// Without a version the next pass cannot replay, so it mounts and records from the start.
void MountPass::forget() {
  version_.reset();
  nodes_.clear();
  hooks_.clear();
}

void MountPass::mount(const Widget& root, SharedState& shared, bool force, std::uint64_t tree_version) {
  // Replay needs the same tree version and as many mounted entries as the last pass left. Since
  // rebuild() raises the version before it mounts, a new tree is recorded anew, and a changed
  // entry count also forces a full pass.
  Walk walk{shared, force, 0, 0, version_ == tree_version && shared.mounted_types.size() == mounted_count_};
  if (!walk.replay) {
    nodes_.clear();
    hooks_.clear();
  }
  chain_.clear();
  try {
    WidgetPath path;
    visit(root, path, walk);
  } catch (...) {
    // The records may stop halfway through the tree, so they are dropped and a later pass starts
    // over.
    forget();
    throw;
  }
  // A replay that ended early leaves records beyond the last visited widget; they are cut off
  // here.
  if (walk.at != nodes_.size()) nodes_.resize(walk.at);
  if (walk.hook != hooks_.size()) hooks_.resize(walk.hook);
  version_ = tree_version;
  mounted_count_ = shared.mounted_types.size();
}

// Handles one widget in one of two ways. In replay it only checks that the same object stands at
// the same visit number, and syncs the recorded hooks when forced. Otherwise it works out the id,
// marks the widget as mounted and records it. The first mismatch switches the rest of the pass
// from the first way to the second.
void MountPass::visit(const Widget& widget, WidgetPath& path, Walk& walk) {
  const std::size_t at = walk.at++;
  if (walk.replay && (at >= nodes_.size() || nodes_[at] != &widget)) {
    // The tree differs from the one recorded from here on: the rest of the
    // pass mounts as a first pass does, and records anew.
    walk.replay = false;
    nodes_.resize(at);
    hooks_.resize(walk.hook);
    // No segments are pushed during replay, so the path is rebuilt whole from the chain. It then
    // holds one segment for each level, which the callers remove on their way up.
    path = path_here();
  }
  if (walk.replay) {
    // The same widget at the same place: mounted with its type already.
    if (walk.hook < hooks_.size() && hooks_[walk.hook].node == at) {
      const Hook& hook = hooks_[walk.hook++];
      if (walk.force) sync(widget, hook.path, hook.id, walk.shared, SyncPhase::Resynced);
    }
  } else {
    const WidgetId id = id_of_path(path);
    // An id already mounted with this type is synced again only when forced; a new one gets its
    // Mounted call.
    const bool mounted = walk.shared.mark_mounted(id, widget.type_id());
    nodes_.push_back(&widget);
    if (has_sync_hook(widget)) {
      hooks_.push_back(Hook{at, path, id});
      ++walk.hook;
      if (!mounted || walk.force) {
        sync(widget, path, id, walk.shared, mounted ? SyncPhase::Resynced : SyncPhase::Mounted);
      }
    }
  }
  std::size_t position = 0;
  for (auto list : {widget.children(), widget.retained_children()}) {
    for (const WidgetBox& child : list) {
      const std::size_t index = position++;
      // Pointer and position are cheap to keep on each step and are all that path_here() needs to
      // build the path when replay breaks off.
      chain_.push_back({child.get(), index});
      const bool pushed = !walk.replay;
      if (pushed) path.push(child_segment(*child, index));
      visit(*child, path, walk);
      // A pass that stopped replaying below this child holds its segment.
      if (pushed || !walk.replay) path.pop();
      chain_.pop_back();
    }
  }
}

WidgetPath MountPass::path_here() const {
  WidgetPath path;
  for (const auto& [child, index] : chain_) path.push(child_segment(*child, index));
  return path;
}

// Leaves the mounted records in place; the callers clear them and the store afterwards, so hooks
// can still use their state.
void unmount_tree(const Widget& root, SharedState& shared) {
  walk_tree(root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    if (shared.mounted_types.contains(id)) sync(widget, path, id, shared, SyncPhase::Unmounted);
  });
}

IdentityMap check_identities(const Widget& root) {
  IdentityMap identities;
  check_identities(root, identities);
  return identities;
}

// Fills the map that later steps compare against, and panics on a repeated id. Indices above a key
// do not tell widgets apart: key x under child 0 and key x under child 1 both have the id x when
// nothing above them is keyed.
void check_identities(const Widget& root, IdentityMap& identities) {
  identities.clear();
  walk_tree(root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    if (!identities.try_emplace(id, widget.type_id()).second) {
      // The search returns the first widget with the id, while the current path is the later one,
      // so the message names both places.
      panic(
          "Duplicate widget key/identity {}: paths {} and {}. Keys must be unique within the nearest keyed ancestor "
          "(including retained children).",
          id, find_path_of_id(root, id).value_or(WidgetPath{}), path);
    }
  });
}

// A widget survives only if the new tree has its id with the same type; a changed root key removes
// the whole old tree. An id can therefore be in the result and in the new tree at once, when its
// type changed. State is not erased here, so it can still be carried into an exit layer.
IdSet unmount_removed(const Widget& old_root, const IdentityMap& identities, bool root_changed, SharedState& shared) {
  IdSet removed;
  walk_tree(old_root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    if (!root_changed) {
      auto it = identities.find(id);
      if (it != identities.end() && it->second == widget.type_id()) return;
    }
    removed.insert(id);
    sync(widget, path, id, shared, SyncPhase::Unmounted);
  });
  return removed;
}

std::optional<WidgetId> find_id_at_path(const Widget& old_root, const WidgetPath& target) {
  std::optional<WidgetId> found;
  walk_tree(old_root, [&](const Widget&, const WidgetPath& path, const WidgetId& id) {
    // The walk cannot stop early, so the first match is kept and the rest of the tree passes
    // without effect.
    if (!found && path == target) found = id;
  });
  return found;
}

std::optional<WidgetPath> find_path_of_id(const Widget& root, const WidgetId& target) {
  std::optional<WidgetPath> found;
  walk_tree(root, [&](const Widget&, const WidgetPath& path, const WidgetId& id) {
    if (!found && id == target) found = path;
  });
  return found;
}

std::vector<WidgetPath> collect_paths(const Widget& old_root, const IdSet& ids, bool inside) {
  std::vector<WidgetPath> paths;
  walk_tree(old_root, [&](const Widget&, const WidgetPath& path, const WidgetId& id) {
    // With inside set this gives the paths of the listed ids, otherwise the paths of the others.
    if (ids.contains(id) == inside) paths.push_back(path);
  });
  return paths;
}

// Gives the departed widgets that can play an exit, in walk order. A widget qualifies only if
// nothing at or below it survives, it has an exit timeline, and the last frame drew it: without
// recorded bounds there is no place to show it.
std::vector<ExitCandidate> collect_exit_candidates(const Widget& old_root, const IdSet& removed,
                                                   const std::vector<WidgetPath>& surviving,
                                                   const RectByPath& previous_bounds) {
  std::vector<ExitCandidate> candidates;
  walk_tree(old_root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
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
  walk_tree(layer_root, [&](const Widget&, const WidgetPath& path, const WidgetId& id) {
    if (under_any(path, paths)) ids.insert(id);
  });
  return ids;
}

// Builds the scopes of the new tree and decides which keep their id. Work refers to a scope by
// path and id, so a fresh id is what makes the work of a replaced scope stale.
ScopeRegistry collect_resource_scopes(const Widget& root, const ScopeRegistry& previous, std::uint64_t& counter,
                                      bool root_changed, const IdSet& removed) {
  ScopeRegistry registry;
  // Pre-order: the widget last visited one level up is the parent. Each
  // level holds an index into the scopes declared so far (0: the root scope).
  std::vector<ScopePath> declared(1);
  std::vector<std::size_t> scope_at_depth;
  walk_tree(root, [&](const Widget& widget, const WidgetPath& path, const WidgetId& id) {
    const std::size_t depth = path.len();
    // Shrinking drops the deeper levels of a branch that is done; growing adds the slot for this
    // widget. The parent was visited before, so its slot is already filled.
    scope_at_depth.resize(depth + 1);
    const std::size_t parent_index = depth == 0 ? 0 : scope_at_depth[depth - 1];
    std::optional<std::string_view> name = widget.resource_scope();
    if (!name) {
      // A widget without a scope passes its parent's on, so its descendants join the nearest scope
      // above.
      scope_at_depth[depth] = parent_index;
      return;
    }
    ScopePath parent = declared[parent_index];
    const ScopeEntry* parent_before = previous.find(parent);
    const ScopeEntry* parent_now = registry.find(parent);
    // The root scope is in neither registry, so it counts as stable. For the others a new parent
    // id also forces new ids on the scopes nested inside.
    const bool parent_stable = (parent_before == nullptr && parent_now == nullptr) ||
                               (parent_before != nullptr && parent_now != nullptr && parent_before->id == parent_now->id);
    ScopePath scope = std::move(parent);
    scope.emplace_back(*name);
    const ScopeEntry* before = previous.find(scope);
    // The path may match while the owner does not: a scope passed to another widget, or to one
    // whose type changed, must not inherit the old work.
    const bool keeps_id =
        before != nullptr && parent_stable && !root_changed && before->owner == id && !removed.contains(id);
    // The counter belongs to the caller and only goes up here, so a dropped scope's id is not
    // given out again on a later rebuild.
    const std::uint64_t scope_id = keeps_id ? before->id : ++counter;
    // Two widgets under the same parent scope may not declare the same name, since work could not
    // tell their scopes apart.
    if (!registry.insert(scope, ScopeEntry{id, scope_id})) {
      panic("Duplicate resource scope {} at widget path {}", display_scope(scope), path);
    }
    // Taken before the push, so it is the index the new scope is about to get: the first one
    // declared gets 1, after the root scope at 0.
    scope_at_depth[depth] = declared.size();
    declared.push_back(std::move(scope));
  });
  return registry;
}

}  // namespace vantok::tui::core
