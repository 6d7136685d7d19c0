#pragma once
// The selection of the collection widgets: distinct string keys in the
// order they were added. The sets hold a handful of keys, so every
// operation is a plain scan.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantok::tui {

class SelectionSet {
 public:
  bool contains(std::string_view key) const;
  // Removes an equal key (false) or appends a copy (true).
  bool toggle(std::string_view key);
  void select_only(std::string key);
  // The given keys in order, the first of equal keys winning.
  void replace(std::vector<std::string> keys);
  // Keeps the keys `keep` accepts, in order.
  template <class Pred>
  void retain(Pred keep) {
    std::erase_if(keys_, [&](const std::string& k) { return !keep(k); });
  }
  void truncate(std::size_t n) {
    if (keys_.size() > n) keys_.resize(n);
  }

  std::span<const std::string> keys() const { return keys_; }
  std::vector<std::string> to_vector() const { return keys_; }
  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  friend bool operator==(const SelectionSet&, const SelectionSet&) = default;

 private:
  std::vector<std::string> keys_;
};

}  // namespace vantok::tui
