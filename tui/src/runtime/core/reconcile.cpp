/*
 * Splits a shared state in two: a mounted id in the departing set leaves with its type record and
 * its stored state, if there is one, for a separate state the caller owns.
 */
#include "vantok/tui/runtime/core/reconcile.hpp"

namespace vantok::tui::core {

std::unique_ptr<SharedState> carry_over(SharedState& shared, const IdSet& departing) {
  auto carried = std::make_unique<SharedState>();
  for (auto it = shared.mounted_types.begin(); it != shared.mounted_types.end();) {
    if (!departing.contains(it->first)) {
      ++it;
      continue;
    }
    AnyBox state = shared.store.take(it->first);
    if (state.has_value()) carried->store.insert(it->first, std::move(state));
    carried->mounted_types.insert(*it);
    it = shared.mounted_types.erase(it);
  }
  return carried;
}

}  // namespace vantok::tui::core
