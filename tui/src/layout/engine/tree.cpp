// The engine's node store: leaves and containers, the layout of one container
// at a time, and the rounding of its boxes to whole cells.

#include <cmath>

#include "layout/engine/algorithms.hpp"
#include "vantok/tui/layout/engine.hpp"

namespace vantok::tui::layout::engine {
namespace {

// Rounds edges rather than sizes (half away from zero), so that boxes that
// touch before rounding still touch after it: three thirds of 20 cells give
// 7, 6 and 7.
Layout round_box(const Layout& box) {
  const float left = std::round(box.location.x);
  const float top = std::round(box.location.y);
  return Layout{{left, top},
                {std::round(box.location.x + box.size.width) - left, std::round(box.location.y + box.size.height) - top}};
}

}  // namespace

Tree::Tree(std::size_t capacity) { nodes_.reserve(capacity); }

NodeId Tree::new_leaf(const ItemStyle& style, std::optional<std::size_t> context) {
  nodes_.push_back(Node{style, context, {}, false, {}});
  return NodeId{static_cast<std::uint32_t>(nodes_.size() - 1)};
}

Result<NodeId> Tree::new_flex(const FlexStyle& style, std::span<const NodeId> children) {
  return new_container(style, children);
}

Result<NodeId> Tree::new_grid(GridStyle style, std::span<const NodeId> children) {
  return new_container(std::move(style), children);
}

// A child must be a leaf of this tree that no container holds yet (the same
// leaf twice in one list included).
Result<NodeId> Tree::new_container(std::variant<ItemStyle, FlexStyle, GridStyle> style,
                                   std::span<const NodeId> children) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    const NodeId child = children[i];
    if (!contains(child) || !std::holds_alternative<ItemStyle>(nodes_[child.index].style) ||
        nodes_[child.index].has_parent) {
      for (std::size_t k = 0; k < i; ++k) nodes_[children[k].index].has_parent = false;
      return std::unexpected(LayoutError::invalid_child_node(child));
    }
    nodes_[child.index].has_parent = true;
  }
  nodes_.push_back(Node{std::move(style), std::nullopt, {children.begin(), children.end()}, false, {}});
  return NodeId{static_cast<std::uint32_t>(nodes_.size() - 1)};
}

Result<void> Tree::compute_layout(NodeId container, MeasureFn measure) {
  if (!contains(container) || std::holds_alternative<ItemStyle>(nodes_[container.index].style)) {
    return std::unexpected(LayoutError::invalid_input_node(container));
  }
  const Node& node = nodes_[container.index];
  std::vector<detail::Leaf> leaves;
  leaves.reserve(node.children.size());
  for (NodeId child : node.children) {
    const Node& leaf = nodes_[child.index];
    leaves.push_back({&std::get<ItemStyle>(leaf.style), leaf.context});
  }
  Size<float> size;
  std::vector<Layout> boxes;
  if (const auto* flex = std::get_if<FlexStyle>(&node.style)) {
    size = flex->size;
    boxes = detail::compute_flex(*flex, leaves, measure);
  } else {
    const auto& grid = std::get<GridStyle>(node.style);
    size = grid.size;
    boxes = detail::compute_grid(grid, leaves, measure);
  }
  nodes_[container.index].layout = round_box(Layout{{0, 0}, size});
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    nodes_[nodes_[container.index].children[i].index].layout = round_box(boxes[i]);
  }
  return {};
}

Result<Layout> Tree::layout(NodeId node) const {
  if (!contains(node)) return std::unexpected(LayoutError::invalid_input_node(node));
  return nodes_[node.index].layout;
}

Result<std::size_t> Tree::child_count(NodeId parent) const {
  if (!contains(parent)) return std::unexpected(LayoutError::invalid_parent_node(parent));
  return nodes_[parent.index].children.size();
}

Result<NodeId> Tree::child_at_index(NodeId parent, std::size_t index) const {
  if (!contains(parent)) return std::unexpected(LayoutError::invalid_parent_node(parent));
  const auto& children = nodes_[parent.index].children;
  if (index >= children.size()) {
    return std::unexpected(LayoutError::child_index_out_of_bounds(parent, index, children.size()));
  }
  return children[index];
}

}  // namespace vantok::tui::layout::engine
