#pragma once
// What a focus registry is built from, widget by widget in pre-order: the
// widget, its children, its focus policy and whether it traps focus. The
// same tree with the same shape yields the same registry, so the registry
// is rebuilt only when the shape differs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vantok/tui/focus_policy.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui::core {

class FocusShape {
 public:
  // Records the shape of `root`, the tree of `tree_version`; true when it
  // equals the shape recorded last (the same tree, unchanged).
  bool record(const Widget& root, std::uint64_t tree_version);
  // Forgets the recorded shape: the next record differs.
  void forget() { version_.reset(); }

 private:
  struct Node {
    const Widget* widget;
    const WidgetBox* children;
    std::size_t child_count;
    FocusPolicy policy;
    bool modal;
    friend bool operator==(const Node&, const Node&) = default;
  };
  void visit(const Widget& widget, std::size_t& at, bool& same);

  std::vector<Node> nodes_;
  std::optional<std::uint64_t> version_;
};

}  // namespace vantok::tui::core
