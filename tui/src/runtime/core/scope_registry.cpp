/*
 * Tells whether work bound to a scope still belongs to it. The path alone does not decide: an
 * entry at the same path with another id makes the old reference stale. The empty path, the root
 * scope, is always current.
 */
#include "vantok/tui/runtime/core/scope_registry.hpp"

namespace vantok::tui::core {

const ScopeEntry* ScopeRegistry::find(const ScopePath& path) const {
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : &it->second;
}

bool ScopeRegistry::is_current(const ScopeRef& scope) const {
  if (scope.path.empty()) return true;
  const ScopeEntry* entry = find(scope.path);
  return entry != nullptr && entry->id == scope.id;
}

std::optional<ScopeRef> ScopeRegistry::resolve(const ScopePath& path) const {
  if (path.empty()) return ScopeRef{};
  const ScopeEntry* entry = find(path);
  if (entry == nullptr) return std::nullopt;
  return ScopeRef{path, entry->id};
}

}  // namespace vantok::tui::core
