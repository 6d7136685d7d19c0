/*
 * Keeps unique keys in a vector, in the order they were added, and finds them by linear search.
 */
#include "vantok/tui/widgets/collections/selection.hpp"

#include <algorithm>

namespace vantok::tui {

bool SelectionSet::contains(std::string_view key) const {
  return std::ranges::find(keys_, key) != keys_.end();
}

bool SelectionSet::toggle(std::string_view key) {
  if (auto it = std::ranges::find(keys_, key); it != keys_.end()) {
    keys_.erase(it);
    return false;
  }
  keys_.emplace_back(key);
  return true;
}

void SelectionSet::select_only(std::string key) {
  keys_.clear();
  keys_.push_back(std::move(key));
}

void SelectionSet::replace(std::vector<std::string> keys) {
  keys_.clear();
  for (std::string& key : keys) {
    // A repeated key keeps its first place: a, b, a becomes a, b.
    if (!contains(key)) keys_.push_back(std::move(key));
  }
}

}  // namespace vantok::tui
