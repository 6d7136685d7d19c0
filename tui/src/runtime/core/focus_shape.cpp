#include "vantok/tui/runtime/core/focus_shape.hpp"

namespace vantok::tui::core {

bool FocusShape::record(const Widget& root, std::uint64_t tree_version) {
  // Within one tree a widget and its key stay; its children and focus
  // policy may follow state the widget shares (a hidden window).
  bool same = version_ == tree_version;
  std::size_t at = 0;
  visit(root, at, same);
  if (at != nodes_.size()) {
    same = false;
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(at), nodes_.end());
  }
  version_ = tree_version;
  return same;
}

void FocusShape::visit(const Widget& widget, std::size_t& at, bool& same) {
  const auto children = widget.children();
  Node node{&widget, children.data(), children.size(), widget.focus_policy(), widget.is_modal()};
  if (at < nodes_.size()) {
    if (!(nodes_[at] == node)) {
      same = false;
      nodes_[at] = std::move(node);
    }
  } else {
    same = false;
    nodes_.push_back(std::move(node));
  }
  ++at;
  for (const WidgetBox& child : children) visit(*child, at, same);
}

}  // namespace vantok::tui::core
