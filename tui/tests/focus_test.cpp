/*
 * Checks how focusable widgets are collected from a tree and how the focus moves among them.
 * FocusRegistry::of_tree walks a widget tree and records its paths, ids, Tab order, scopes and
 * modals; a FocusManager is given that registry and answers Tab, blur and focus requests from it.
 * The manager also remembers the last focus inside each scope, by id and not by path. After a
 * rebuild the new registry is set first and the memory is pruned afterwards.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "test_widgets.hpp"
#include "vantok/tui/focus_manager.hpp"

namespace vantok::tui {
namespace {

using testing::focusable;
using testing::id;
using testing::path;
using testing::widget;

FocusScope scope(FocusInitial initial, bool contain, bool restore) { return FocusScope{std::move(initial), contain, restore}; }

std::vector<WidgetPath> order_paths(const FocusRegistry& r) {
  std::vector<WidgetPath> out;
  for (const FocusEntry& e : r.order) out.push_back(e.path);
  return out;
}

TEST(FocusRegistry, CollectsPathsIdsOrderAndScopesInPreOrder) {
  // The tree mixes a focusable below an unkeyed wrapper, a modal scope that is not itself
  // focusable, a focusable modal and a retained child, so each registry list ends up with
  // different members.
  const auto root = widget()
                        .child(widget().child(widget().key("x").focusable()))
                        .child(widget().key("b").scope(scope(FocusInitial::first(), true, true)).modal())
                        .child(focusable().modal())
                        .retained(focusable());
  const FocusRegistry r = FocusRegistry::of_tree(root);

  EXPECT_EQ(r.paths.size(), 5u);  // the root, [0], [0, x], [b], [2]; not the retained child
  EXPECT_EQ(*r.id_of(path(0, "x")), id("x"));
  EXPECT_EQ(*r.path_of(id("b")), path("b"));
  EXPECT_EQ(*r.path_of(WidgetId{}), WidgetPath{});
  EXPECT_EQ(order_paths(r), (std::vector{path(0, "x"), path(2)}));
  ASSERT_EQ(r.modals.size(), 2u);
  // Both "b" and [2] are modal, and the later one in pre-order is the active one.
  EXPECT_EQ(r.active_modal()->path, path(2));
  EXPECT_TRUE(r.is_focusable(id(2)));
  EXPECT_FALSE(r.is_focusable(id(3)));
  EXPECT_EQ(r.scope(id("b"))->path, path("b"));
  EXPECT_EQ(r.first_under(WidgetPath{})->path, path(0, "x"));
  // The scope "b" has no focusable inside it, so the search gives null rather than moving on to
  // the next sibling.
  EXPECT_EQ(r.first_under(path("b")), nullptr);
  // With an active modal, no path at all or a path outside it becomes the modal's own path. A path
  // below the modal is kept as it is, even [2, 5], which this tree does not contain.
  EXPECT_EQ(r.clamp_to_modal(std::nullopt), path(2));
  EXPECT_EQ(r.clamp_to_modal(path(2, 5)), path(2, 5));
  EXPECT_EQ(r.clamp_to_modal(path(0)), path(2));
}

TEST(FocusRegistry, EmptyTreeRegistersOnlyTheRoot) {
  const FocusRegistry r = FocusRegistry::of_tree(widget());
  EXPECT_TRUE(r.order.empty());
  EXPECT_TRUE(r.modals.empty());
  EXPECT_TRUE(r.scope_by_path.empty());
  // The root has the empty path and is registered even when it has no children and takes no focus.
  // Without a modal there is nothing to clamp to, so no path stays no path.
  EXPECT_TRUE(r.contains_path(WidgetPath{}));
  EXPECT_EQ(r.clamp_to_modal(std::nullopt), std::nullopt);
}

TEST(FocusRegistry, DuplicateIdentityStops) {
  // The same key under two unkeyed wrappers of one keyed ancestor collides.
  const auto duplicate = widget().child(widget().child(widget().key("k"))).child(widget().child(widget().key("k")));
  // An id leaves out the unkeyed wrappers above a key, so [0, k] and [1, k] both come down to the
  // id "k". The message must name both paths.
  EXPECT_EQ(testing::panic_message([&] { FocusRegistry::of_tree(duplicate); }),
            "Duplicate widget key/identity WidgetId[\"k\"]: paths WidgetPath[0 → \"k\"] and WidgetPath[1 → \"k\"]. "
            "Keys must be unique within the nearest keyed ancestor.");
  // Under two different keyed ancestors it is allowed.
  const auto distinct = widget().child(widget().key("a").child(widget().key("k"))).child(widget().key("b").child(widget().key("k")));
  // The five ids are the root, "a", "b" and one "k" below each of them.
  EXPECT_EQ(FocusRegistry::of_tree(distinct).ids.size(), 5u);
}

// root: a, win (scope, remembers) { b, c }, d
testing::TestWidget window_tree(bool with_c = true, bool contain = false) {
  auto win = widget().key("win").scope(scope(FocusInitial::remembered(), contain, true)).child(focusable().key("b"));
  // Calling child() through std::move changes win in place, so the result can be dropped here.
  if (with_c) std::move(win).child(focusable().key("c"));
  return widget().child(focusable().key("a")).child(std::move(win)).child(focusable().key("d"));
}

FocusManager manager_for(const Widget& root) {
  FocusManager m;
  // A manager has nothing to move among until it is given a registry.
  m.set_registry(FocusRegistry::of_tree(root));
  return m;
}

// Plays the keys on the given manager and returns where the focus ends. The manager keeps its
// state, so a later call goes on from there.
std::optional<WidgetId> focused_after(FocusManager& m, const std::string& keys) {
  for (char k : keys) {
    if (k == '>') m.focus_next();
    if (k == '<') m.focus_prev();
  }
  return m.focused();
}

struct TabCase {
  const char* name;
  std::optional<WidgetId> start;
  std::string keys;  // '>' Tab, '<' Shift+Tab
  std::optional<WidgetId> expected;
};

// Each case runs on a fresh manager over the order a, b, c, d. The scope "win" does not contain
// Tab here, so "><<" from b goes to c, back to b and then out to a. A focus the tree does not know
// behaves like no focus.
class TabOrder : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabOrder, MovesFocus) {
  const auto root = window_tree();
  FocusManager m = manager_for(root);
  m.set_focused(GetParam().start);
  EXPECT_EQ(focused_after(m, GetParam().keys), GetParam().expected);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Focus, TabOrder,
    ::testing::Values(TabCase{"tab_from_nothing_is_first", std::nullopt, ">", id("a")},
                      TabCase{"shift_tab_from_nothing_is_last", std::nullopt, "<", id("d")},
                      TabCase{"tab_walks_into_scope", id("a"), ">>", id("win", "c")},
                      TabCase{"tab_wraps", id("d"), ">", id("a")},
                      TabCase{"shift_tab_wraps", id("a"), "<", id("d")},
                      TabCase{"stale_focus_tab_is_first", id("gone"), ">", id("a")},
                      TabCase{"stale_focus_shift_tab_is_last", id("gone"), "<", id("d")},
                      TabCase{"there_and_back", id("win", "b"), "><<", id("a")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FocusManager, ContainingScopeKeepsTabInside) {
  const auto root = window_tree(true, true);
  FocusManager m = manager_for(root);
  // c is the last focusable in the scope, so Tab wraps to b instead of going on to d, and
  // Shift+Tab wraps back from b to c.
  m.set_focused(id("win", "c"));
  EXPECT_EQ(focused_after(m, ">"), id("win", "b"));
  EXPECT_EQ(focused_after(m, "<"), id("win", "c"));
  // Outside the scope Tab walks the whole order.
  m.set_focused(id("d"));
  EXPECT_EQ(focused_after(m, ">"), id("a"));
}

TEST(FocusManager, ModalTrapsTabBlurAndRequests) {
  const auto root = widget()
                        .child(focusable().key("a"))
                        .child(widget().key("dlg").modal().scope(scope(FocusInitial::first(), true, true))
                                   .child(focusable().key("field"))
                                   .child(focusable().key("cancel"))
                                   .child(focusable().key("create")));
  FocusManager m = manager_for(root);
  m.set_focused(id("a"));
  EXPECT_EQ(focused_after(m, ">"), id("dlg", "field"));  // focus outside the modal moves in
  // From "field" the three steps are cancel, create and field again; "a" is never reached.
  EXPECT_EQ(focused_after(m, ">>>"), id("dlg", "field"));  // and wraps inside it
  EXPECT_EQ(focused_after(m, "<"), id("dlg", "create"));
  // A modal keeps the focus: blur is refused, and so is a request for a widget outside it. Both
  // return false and leave the focus where it was.
  EXPECT_FALSE(m.blur());
  EXPECT_EQ(m.focused(), id("dlg", "create"));
  EXPECT_FALSE(m.request_focus(path("a")));
  EXPECT_TRUE(m.request_focus(path("dlg")));  // the scope's first
  EXPECT_EQ(m.focused(), id("dlg", "field"));
}

TEST(FocusManager, BlurWithoutModal) {
  const auto root = window_tree();
  FocusManager m = manager_for(root);
  m.set_focused(id("a"));
  EXPECT_TRUE(m.blur());
  // The result tells whether the focus changed, so a second blur returns false.
  EXPECT_FALSE(m.blur());
  EXPECT_EQ(m.focused(), std::nullopt);
}

TEST(FocusManager, RequestsResolveScopesAndContainers) {
  const auto root = widget().child(widget().child(focusable().key("deep"))).child(window_tree());
  FocusManager m = manager_for(root);
  // request_focus returns true only when the focus moves. The target need not be focusable itself,
  // since a container or a scope leads to a widget inside it.
  EXPECT_TRUE(m.request_focus(path(0)));  // a plain container: its first focusable
  EXPECT_EQ(m.focused(), id("deep"));
  EXPECT_FALSE(m.request_focus(path(0, "deep")));  // already focused
  EXPECT_FALSE(m.request_focus(path(7)));           // not registered
  EXPECT_TRUE(m.request_focus(path(1, "win")));    // nothing remembered yet: the first inside
  EXPECT_EQ(m.focused(), id("win", "b"));
}

TEST(FocusManager, ChildInitialFollowsTheSegment) {
  const auto root = widget().child(widget().key("s").scope(scope(FocusInitial::child(testing::seg("two")), false, false))
                                       .child(focusable().key("one"))
                                       .child(focusable().key("two")));
  FocusManager m = manager_for(root);
  // The scope starts at the child with the segment "two", although "one" comes first in the order.
  EXPECT_TRUE(m.request_focus(path("s")));
  EXPECT_EQ(m.focused(), id("s", "two"));
}

TEST(FocusManager, RememberedFocusSurvivesRebuildsAndIsPruned) {
  auto root = window_tree();
  FocusManager m = manager_for(root);
  m.request_focus(path("win", "c"));
  m.request_focus(path("a"));
  // Moving on to "a", outside the scope, leaves the scope's entry as it was.
  EXPECT_EQ(m.memory().at(id("win")), id("win", "c"));

  // Rebuild with an unkeyed wrapper around everything: paths change, ids stay.
  const auto wrapped = widget().child(window_tree());
  m.set_registry(FocusRegistry::of_tree(wrapped));
  // Pruning judges the entries by the current registry, so it has to come after set_registry. Here
  // c still exists under the same id and its entry stays.
  m.prune_memory();
  EXPECT_TRUE(m.request_focus(path(0, "win")));
  EXPECT_EQ(m.focused(), id("win", "c"));

  // Rebuild without c: the memory is pruned and the scope's first is taken.
  m.request_focus(path(0, "a"));
  // The focus has moved to "a" beforehand, so the request below has to enter the scope afresh and
  // shows which child it picks.
  const auto without_c = widget().child(window_tree(false));
  m.set_registry(FocusRegistry::of_tree(without_c));
  m.prune_memory();
  EXPECT_FALSE(m.memory().contains(id("win")));
  EXPECT_TRUE(m.request_focus(path(0, "win")));
  EXPECT_EQ(m.focused(), id("win", "b"));
}

TEST(FocusManager, NestedScopesRememberAndForget) {
  const auto root = widget().child(widget().key("A").scope(scope(FocusInitial::first(), false, false))
                                       .child(widget().key("B").scope(scope(FocusInitial::first(), false, false))
                                                  .child(focusable().key("x"))));
  FocusManager m = manager_for(root);
  m.set_focused(id("A", "B", "x"));
  // Focusing x writes an entry for every scope around it, not only for the innermost.
  EXPECT_EQ(m.memory().at(id("A")), id("A", "B", "x"));
  EXPECT_EQ(m.memory().at(id("A", "B")), id("A", "B", "x"));
  // The enclosing scopes are listed from the outermost inwards, while scope_for without a path
  // takes the innermost scope of the current focus.
  EXPECT_EQ(m.enclosing_scopes(path("A", "B", "x")), (std::vector{path("A"), path("A", "B")}));
  EXPECT_EQ(m.scope_for(std::nullopt), path("A", "B"));
  // Forgetting a scope drops only its own entry. Forgetting the focused widget further down clears
  // the focus and the entry that pointed at it.
  m.forget(id("A"));
  EXPECT_FALSE(m.memory().contains(id("A")));
  EXPECT_TRUE(m.memory().contains(id("A", "B")));
  m.forget(id("A", "B", "x"));
  EXPECT_EQ(m.focused(), std::nullopt);
  EXPECT_TRUE(m.memory().empty());
}

TEST(FocusManager, ScopedMovesAndEmptyOrder) {
  const auto root = window_tree();
  FocusManager m = manager_for(root);
  m.set_focused(id("win", "b"));
  m.focus_next_in(path("win"));
  EXPECT_EQ(m.focused(), id("win", "c"));
  // A move within a named scope wraps there, from c to b, even though this scope does not contain
  // plain Tab.
  m.focus_next_in(path("win"));
  EXPECT_EQ(m.focused(), id("win", "b"));
  m.focus_next_in(path("a"));  // not a scope: the whole order
  EXPECT_EQ(m.focused(), id("win", "c"));
  m.focus_prev_in(std::nullopt);  // the innermost scope of the focus
  EXPECT_EQ(m.focused(), id("win", "b"));

  // With nothing focusable, each kind of move leaves the focus empty.
  FocusManager empty = manager_for(widget());
  empty.focus_next();
  empty.focus_prev();
  empty.focus_next_in(std::nullopt);
  EXPECT_EQ(empty.focused(), std::nullopt);
}

}  // namespace
}  // namespace vantok::tui
