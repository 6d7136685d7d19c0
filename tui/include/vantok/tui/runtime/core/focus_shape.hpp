#pragma once
// What a focus registry is built from, widget by widget in pre-order: how
// many children the widget has, its key, its focus policy and whether it
// traps focus. Two trees of the same shape yield the same registry (the
// same paths, ids, order, traps and scopes), so the registry is rebuilt
// only when the shape differs, also across rebuilds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/tui/focus_policy.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui::core {

class FocusShape {
 public:
  // Records the shape of `root`; true when it equals the shape recorded
  // last. The tree version is kept for the callers' records only: equal
  // shapes of different trees count as the same.
  bool record(const Widget& root, std::uint64_t tree_version);
  // Forgets the recorded shape: the next record differs.
  void forget() { version_.reset(); }

 private:
  struct Node {
    std::size_t child_count = 0;
    FocusPolicy policy = FocusPolicy::none();
    bool modal = false;
    bool keyed = false;
    std::string key;
  };
  void visit(const Widget& widget, std::size_t& at, bool& same);

  std::vector<Node> nodes_;
  std::optional<std::uint64_t> version_;
};

}  // namespace vantok::tui::core
