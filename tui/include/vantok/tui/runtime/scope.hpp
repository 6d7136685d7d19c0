#pragma once
// Resource scopes: work tied to a part of the widget tree names the scope it
// belongs to by its path (outermost name first; empty is the root scope) and
// remembers the scope's id, so that it is recognised as stale once that part
// of the tree is gone or rebuilt.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace vantok::tui {

using ScopePath = std::vector<std::string>;

// A scope path with the id it had when the work was declared; the root scope
// is (empty, 0).
struct ScopeRef {
  ScopePath path;
  std::uint64_t id = 0;
  friend bool operator==(const ScopeRef&, const ScopeRef&) = default;
};

// The prefix's names followed by the segments.
ScopePath join_scope(const ScopePath& prefix, std::span<const std::string> segments);

// The names joined by "/"; nothing for the root scope.
std::string display_scope(const ScopePath& path);

}  // namespace vantok::tui
