/*
 * Reports whether an id still holds the same widget type, and otherwise removes its stored state.
 */
#include "vantok/tui/shared_state.hpp"

namespace vantok::tui {

bool SharedState::mark_mounted(const WidgetId& id, TypeId type) {
  auto it = mounted_types.find(id);
  if (it != mounted_types.end() && it->second == type) return true;
  store.remove(id);
  mounted_types.insert_or_assign(id, type);
  return false;
}

}  // namespace vantok::tui
