/*
 * Checks that FocusShape::record reports whether a tree has the same focus facts as the tree
 * recorded just before it, so that rebuilding an equal tree counts as no change.
 */
#include <functional>

#include <gtest/gtest.h>

#include "runtime_test_widgets.hpp"
#include "vantok/tui/runtime/core/focus_shape.hpp"

namespace vantok::tui::core {
namespace {

using testing::Node;

// The change is applied to the middle child alone; by default it is left as it is.
Node tree(const std::function<Node(Node)>& middle = [](Node n) { return n; }) {
  return Node("root").child(Node("a").focusable()).child(middle(Node("b").key("k"))).retained(Node("r"));
}

TEST(FocusShape, EqualShapesOfRebuiltTreesKeepTheRegistryAndAnyFocusFactRebuildsIt) {
  struct Case {
    const char* name;
    std::function<Node(Node)> change;
  };
  const std::vector<Case> cases{
      {"another key", [](Node n) { return std::move(n).key("other"); }},
      {"focusable", [](Node n) { return std::move(n).focusable(); }},
      {"a trap", [](Node n) { return std::move(n).modal(); }},
      {"a child", [](Node n) { return std::move(n).child(Node("c")); }},
  };
  for (const Case& c : cases) {
    FocusShape shape;
    EXPECT_FALSE(shape.record(tree())) << c.name;
    EXPECT_TRUE(shape.record(tree())) << c.name;  // a rebuilt tree of the same shape
    // Retained children are not registered: they change nothing.
    EXPECT_TRUE(shape.record(tree().retained(Node("y")))) << c.name;
    // The differing tree replaces the recorded one, so going back to the first tree on the next
    // line is a change again.
    EXPECT_FALSE(shape.record(tree().child(Node("x")))) << c.name;
    EXPECT_FALSE(shape.record(tree())) << c.name;
    EXPECT_FALSE(shape.record(tree(c.change))) << c.name;
    EXPECT_TRUE(shape.record(tree(c.change))) << c.name;
    // After forget() even the shape that matched a moment ago counts as new.
    shape.forget();
    EXPECT_FALSE(shape.record(tree(c.change))) << c.name;
  }
}

}  // namespace
}  // namespace vantok::tui::core
