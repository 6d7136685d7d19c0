#include "vantok/tui/runtime/core/focus_shape.hpp"

namespace vantok::tui::core {

bool FocusShape::record(const Widget& root, std::uint64_t tree_version) {
  bool same = version_.has_value();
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
  const FocusPolicy policy = widget.focus_policy();
  const bool modal = widget.is_modal();
  const std::optional<std::string_view> key = widget.key();
  if (at == nodes_.size()) {
    same = false;
    nodes_.emplace_back();
  }
  Node& node = nodes_[at];
  const bool equal = node.child_count == children.size() && node.policy == policy && node.modal == modal &&
                     node.keyed == key.has_value() && (!key || node.key == *key);
  if (!equal) {
    same = false;
    node.child_count = children.size();
    node.policy = policy;
    node.modal = modal;
    node.keyed = key.has_value();
    node.key.assign(key.value_or(std::string_view()));
  }
  ++at;
  for (const WidgetBox& child : children) visit(*child, at, same);
}

}  // namespace vantok::tui::core
