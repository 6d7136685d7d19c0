#pragma once
// Moving and pruning the per-widget records of a runtime when a rebuild
// replaces its tree: the state of departing widgets travels into an exit
// layer; records of identities that left the tree are released.

#include <memory>

#include "vantok/tui/runtime/core/tree_walk.hpp"
#include "vantok/tui/shared_state.hpp"

namespace vantok::tui::core {

// A new shared state holding the stored state and mount records of the
// departing identities, removed from `shared`.
std::unique_ptr<SharedState> carry_over(SharedState& shared, const IdSet& departing);

// Keeps the stored states and mount records of the identities `keep` holds.
template <class KeepSet>
void retain_mounted(SharedState& shared, const KeepSet& keep) {
  shared.store.retain([&](const WidgetId& id) { return keep.contains(id); });
  erase_if(shared.mounted_types, [&](const auto& entry) { return !keep.contains(entry.first); });
}

}  // namespace vantok::tui::core
