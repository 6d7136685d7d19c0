#pragma once
// The resource scopes declared by the current widget tree, each with the
// widget that declares it and an id that survives rebuilds only while the
// same widget keeps declaring it in an unchanged enclosing scope.

#include <cstdint>
#include <map>
#include <optional>

#include "vantok/tui/runtime/scope.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui::core {

struct ScopeEntry {
  WidgetId owner;
  std::uint64_t id = 0;
};

class ScopeRegistry {
 public:
  // The root scope (empty path) is current; any other scope while it is
  // registered with the same id.
  bool is_current(const ScopeRef& scope) const;
  // The scope with its id: id 0 for the root scope, none when unregistered.
  std::optional<ScopeRef> resolve(const ScopePath& path) const;
  const ScopeEntry* find(const ScopePath& path) const;
  // False when the path was registered already.
  bool insert(ScopePath path, ScopeEntry entry) { return entries_.emplace(std::move(path), std::move(entry)).second; }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

 private:
  std::map<ScopePath, ScopeEntry> entries_;
};

}  // namespace vantok::tui::core
