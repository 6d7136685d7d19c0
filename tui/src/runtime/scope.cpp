/*
 * Extends a copy of a scope path, leaving the prefix untouched, and prints paths with slashes,
 * such as a/b.
 */
#include "vantok/tui/runtime/scope.hpp"

namespace vantok::tui {

ScopePath join_scope(const ScopePath& prefix, std::span<const std::string> segments) {
  ScopePath joined = prefix;
  joined.insert(joined.end(), segments.begin(), segments.end());
  return joined;
}

std::string display_scope(const ScopePath& path) { return fmt::format("{}", fmt::join(path, "/")); }

}  // namespace vantok::tui
