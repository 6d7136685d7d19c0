/*
 * Flattens a subscription tree depth first into a list, so leaves keep their order in the tree.
 * Each Scoped node lengthens the path handed to its subtree, and a node without a tree adds
 * nothing.
 */
#include "vantok/tui/runtime/subscription.hpp"

namespace vantok::tui {

void flatten_subscriptions(SubscriptionTree tree, const ScopePath& scope, std::vector<ScopedSubscription>& out) {
  std::visit(
      [&](auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, SubscriptionTree::Batch>) {
          for (SubscriptionTree& child : node.trees) flatten_subscriptions(std::move(child), scope, out);
        } else if constexpr (std::is_same_v<Node, SubscriptionTree::Leaf>) {
          // The entry carries the leaf's key beside its scope, so the copy inside the spec is
          // cleared.
          node.spec.key.reset();
          out.push_back(ScopedSubscription{scope, std::move(node.key), std::move(node.spec)});
        } else if constexpr (std::is_same_v<Node, SubscriptionTree::Scoped>) {
          if (node.tree) flatten_subscriptions(std::move(*node.tree), join_scope(scope, node.segments), out);
        }
      },
      tree.value());
}

}  // namespace vantok::tui
