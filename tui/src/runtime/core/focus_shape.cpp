/*
 * Keeps a flat parent-first record of what focus depends on in a widget tree, and tells whether
 * the next tree has the same shape. Each record call walks the tree once, comparing node by node
 * and rewriting from the first difference. Keys and scope policies sit in shared buffers that the
 * nodes refer to by offset.
 */
#include "vantok/tui/runtime/core/focus_shape.hpp"

namespace vantok::tui::core {

bool FocusShape::record(const Widget& root) {
  // The first call answers false, as there was nothing to compare with.
  bool same = recorded_;
  std::size_t at = 0;
  visit(root, at, same);
  if (at != nodes_.size()) {
    same = false;
    truncate(at);
  }
  recorded_ = true;
  return same;
}

bool FocusShape::matches(const Node& node, std::size_t child_count, const FocusPolicy& policy, bool modal,
                         std::optional<std::string_view> key) const {
  // `keyed` tells an empty key from no key; both have size 0.
  if (node.child_count != child_count || node.kind != policy.kind() || node.modal != modal ||
      node.keyed != key.has_value()) {
    return false;
  }
  if (key && std::string_view(keys_).substr(node.key_begin, node.key_size) != *key) return false;
  return policy.kind() != FocusPolicy::Kind::Scope || scopes_[node.scope_at] == policy;
}

void FocusShape::truncate(std::size_t at) {
  if (at >= nodes_.size()) return;
  // A node's offsets mark where its own data begins: after keys "ab" and "c", cutting at the
  // second node shortens the buffer to 2.
  keys_.resize(nodes_[at].key_begin);
  scopes_.erase(scopes_.begin() + nodes_[at].scope_at, scopes_.end());
  nodes_.resize(at);
}

void FocusShape::visit(const Widget& widget, std::size_t& at, bool& same) {
  const auto children = widget.children();
  const FocusPolicy policy = widget.focus_policy();
  const bool modal = widget.is_modal();
  const std::optional<std::string_view> key = widget.key();
  if (at >= nodes_.size() || !matches(nodes_[at], children.size(), policy, modal, key)) {
    // From the first difference on the shape is recorded anew.
    same = false;
    truncate(at);
    Node node;
    node.child_count = static_cast<std::uint32_t>(children.size());
    node.key_begin = static_cast<std::uint32_t>(keys_.size());
    node.key_size = static_cast<std::uint32_t>(key ? key->size() : 0);
    node.scope_at = static_cast<std::uint32_t>(scopes_.size());
    node.kind = policy.kind();
    node.modal = modal;
    node.keyed = key.has_value();
    if (key) keys_.append(*key);
    if (policy.kind() == FocusPolicy::Kind::Scope) scopes_.push_back(policy);
    nodes_.push_back(node);
  }
  ++at;
  for (const WidgetBox& child : children) visit(*child, at, same);
}

}  // namespace vantok::tui::core
