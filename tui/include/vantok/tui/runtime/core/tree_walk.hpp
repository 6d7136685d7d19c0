#pragma once
// Walks over whole widget trees: the lifecycle hooks of mounting and
// unmounting, and the passes with which a rebuild reconciles a new tree with
// the previous one. Every walk computes paths and identities by the same
// rules as rendering and routing: pre-order, children then retained
// children, one running position over both.

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/flat_table.hpp"
#include "vantok/tui/runtime/core/scope_registry.hpp"
#include "vantok/tui/shared_state.hpp"
#include "vantok/tui/timeline.hpp"
#include "vantok/tui/type_id.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui::core {

using TreeVisitor = std::function<void(const Widget&, const WidgetPath&, const WidgetId&)>;
using IdSet = FlatSet<WidgetId>;
using RectByPath = FlatMap<WidgetPath, render::Rect>;

// Every widget of a tree by identity, with its type. Paths are found by
// `find_path_of_id` when needed: rarely, and a path per widget would double
// the table.
using IdentityMap = FlatMap<WidgetId, TypeId>;

// A departing widget that plays an exit timeline from its last rectangle.
struct ExitCandidate {
  WidgetPath path;
  render::Rect rect;
  Timeline timeline;
};

// Visits the widget, then each child's subtree in order (children first,
// retained children last). The visitor sees the widget before its children
// are asked for.
void walk_widget_tree(const Widget& root, const TreeVisitor& visit);

// Runs the hook of every widget of a tree being shown: `Mounted` for a new
// or retyped identity, `Resynced` for a mounted one when `force` is set.
// Widgets that keep the empty default hook are not called.
void mount_tree(const Widget& root, SharedState& shared, bool force);

// False when the widget keeps `Widget::sync_state`'s empty default.
bool has_sync_hook(const Widget& widget);
// The id of the widget at `path`, by the rules of `WidgetId::descend`.
WidgetId id_of_path(const WidgetPath& path);

// `mount_tree` for the runtime, which mounts the same tree several times a
// frame: it remembers the widgets a pass visited, and a later pass over the
// same tree version that meets the same widgets in the same order only runs
// the hooks (the identities are mounted already). Where the tree differs (a
// widget's children follow state), the pass goes on as a first pass.
class MountPass {
 public:
  void mount(const Widget& root, SharedState& shared, bool force, std::uint64_t tree_version);
  void forget();

 private:
  struct Hook {
    std::size_t node = 0;
    WidgetPath path;
    WidgetId id;
  };
  struct Link {
    const Widget* child;
    std::size_t index;
  };
  struct Walk {
    SharedState& shared;
    bool force;
    std::size_t at;
    std::size_t hook;
    bool replay;
  };
  void visit(const Widget& widget, WidgetPath& path, Walk& walk);
  WidgetPath path_here() const;

  std::vector<const Widget*> nodes_;  // pre-order
  std::vector<Hook> hooks_;           // the widgets with a hook of their own
  std::vector<Link> chain_;           // root to the widget being visited
  std::optional<std::uint64_t> version_;
  std::size_t mounted_count_ = 0;
};
// Runs the `Unmounted` hook of every widget of the tree that is mounted.
void unmount_tree(const Widget& root, SharedState& shared);

// The identity map of a new tree; a repeated identity stops the program.
IdentityMap check_identities(const Widget& root);
// The same into `identities`, whose earlier entries are dropped.
void check_identities(const Widget& root, IdentityMap& identities);
// The widgets of the previous tree that do not survive into `identities`
// (all of them when the root's key changed); each gets its `Unmounted` hook.
IdSet unmount_removed(const Widget& old_root, const IdentityMap& identities, bool root_changed, SharedState& shared);
std::optional<WidgetId> find_id_at_path(const Widget& old_root, const WidgetPath& path);
// The path of the first widget (in walk order) with identity `id`.
std::optional<WidgetPath> find_path_of_id(const Widget& root, const WidgetId& id);
// The paths of the widgets whose identity is in / not in `ids`, in order.
std::vector<WidgetPath> collect_paths(const Widget& old_root, const IdSet& ids, bool inside);
std::vector<ExitCandidate> collect_exit_candidates(const Widget& old_root, const IdSet& removed,
                                                   const std::vector<WidgetPath>& surviving,
                                                   const RectByPath& previous_bounds);
// The identities of the widgets at or under any of `paths`.
IdSet collect_ids_under(const Widget& layer_root, const std::vector<WidgetPath>& paths);

// The scope registry of a new tree. A scope keeps its previous id while the
// same, surviving widget declares it under an enclosing scope that kept its
// id and the root did not change; otherwise it takes a fresh id from
// `counter`. A scope declared twice stops the program.
ScopeRegistry collect_resource_scopes(const Widget& root, const ScopeRegistry& previous, std::uint64_t& counter,
                                      bool root_changed, const IdSet& removed);

}  // namespace vantok::tui::core
