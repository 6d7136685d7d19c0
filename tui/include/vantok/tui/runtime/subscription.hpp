#pragma once
// Subscriptions: what an app declares, from its model, that should keep
// running. Each leaf is served by one task for as long as the app keeps
// declaring its (scope, key) pair.

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vantok/tui/runtime/scope.hpp"
#include "vantok/tui/runtime/task.hpp"

namespace vantok::tui {

class SubscriptionTree {
 public:
  struct None {};
  struct Batch {
    std::vector<SubscriptionTree> trees;
  };
  struct Leaf {
    std::string key;
    TaskSpec spec;
  };
  // The inner tree is declared in the current scope extended by `segments`.
  struct Scoped {
    std::vector<std::string> segments;
    std::unique_ptr<SubscriptionTree> tree;
  };
  using Variant = std::variant<None, Batch, Leaf, Scoped>;

  SubscriptionTree() = default;
  static SubscriptionTree none() { return SubscriptionTree(None{}); }
  static SubscriptionTree batch(std::vector<SubscriptionTree> trees) { return SubscriptionTree(Batch{std::move(trees)}); }
  static SubscriptionTree leaf(std::string key, TaskSpec spec) {
    return SubscriptionTree(Leaf{std::move(key), std::move(spec)});
  }
  static SubscriptionTree scoped(std::vector<std::string> segments, SubscriptionTree tree) {
    return SubscriptionTree(Scoped{std::move(segments), std::make_unique<SubscriptionTree>(std::move(tree))});
  }

  Variant& value() { return value_; }

 private:
  explicit SubscriptionTree(Variant value) : value_(std::move(value)) {}
  Variant value_;
};

// One declared subscription; its task's own key is cleared, since the
// subscription is identified by (scope, key).
struct ScopedSubscription {
  ScopePath scope;
  std::string key;
  TaskSpec spec;
};

// Appends the subscriptions of `tree` in tree order, consuming the tree.
void flatten_subscriptions(SubscriptionTree tree, const ScopePath& scope, std::vector<ScopedSubscription>& out);

}  // namespace vantok::tui
