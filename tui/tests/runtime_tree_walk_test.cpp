/*
 * Calls the tree functions directly on hand-built nodes, with no runtime around them. A path says
 * where a widget sits, while an identity starts again at the nearest keyed ancestor, and many of
 * the checks turn on that difference. The lifecycle tests follow the order of a rebuild: the old
 * tree is compared with the new one's identities and unmounted where it left, then the new tree is
 * mounted, with `SharedState` carrying what is mounted and stored between the calls. The scope
 * tests hand each registry to the next collection and share one id counter.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "runtime_test_widgets.hpp"
#include "vantok/tui/runtime/core/tree_walk.hpp"

namespace vantok::tui::core {
namespace {

using namespace std::chrono_literals;
using testing::HookLog;
using testing::Node;
using testing::OtherNode;
using testing::stop_message;

// Lists "path identity" for each visited widget, in visiting order, so that one comparison checks
// the order and both names.
std::vector<std::string> walked(const Widget& root) {
  std::vector<std::string> out;
  walk_widget_tree(root, [&](const Widget&, const WidgetPath& path, const WidgetId& id) {
    out.push_back(to_string(path) + " " + to_string(id));
  });
  return out;
}

TEST(TreeWalk, PathsAndIdentitiesFollowKeysAndRetainedPositions) {
  Node root = Node("root")
                  .child(Node("c0").child(Node("a").key("a").child(Node("x")).child(Node("y")).child(Node("z"))))
                  .child(Node("c1").key(""))
                  .retained(Node("r"));
  // The keyed a drops the leading 0 from its identity but not from its path, and its children
  // count from 0 below it. The empty key is used as a key, not replaced by the index 1. The
  // retained r gets index 2 because numbering runs on after the two children, keyed or not.
  EXPECT_EQ(walked(root), (std::vector<std::string>{
                              "WidgetPath[] WidgetId[]",
                              "WidgetPath[0] WidgetId[0]",
                              "WidgetPath[0 → \"a\"] WidgetId[\"a\"]",
                              "WidgetPath[0 → \"a\" → 0] WidgetId[\"a\" → 0]",
                              "WidgetPath[0 → \"a\" → 1] WidgetId[\"a\" → 1]",
                              "WidgetPath[0 → \"a\" → 2] WidgetId[\"a\" → 2]",
                              "WidgetPath[\"\"] WidgetId[\"\"]",
                              "WidgetPath[2] WidgetId[2]",
                          }));
}

TEST(TreeWalk, MountHooksRunPreOrderOncePerPhase) {
  HookLog log;
  Node root = Node("root", &log).child(Node("a", &log).child(Node("b", &log))).retained(Node("r", &log));
  SharedState shared;
  mount_tree(root, shared, false);
  mount_tree(root, shared, false);  // all mounted, not forced: no hook
  // The last argument forces the hook on widgets that are already mounted, and they get a resync
  // instead of a second mount.
  mount_tree(root, shared, true);
  // Unmounting also goes parent first, and the retained child comes after the ordinary ones.
  unmount_tree(root, shared);
  EXPECT_EQ(log, (std::vector<std::string>{"mount root", "mount a", "mount b", "mount r", "resync root", "resync a",
                                           "resync b", "resync r", "unmount root", "unmount a", "unmount b",
                                           "unmount r"}));
}

TEST(TreeWalk, AWidgetThatChangesTypeStartsFromFreshState) {
  HookLog log;
  SharedState shared;
  Node before = Node("root", &log).child(Node("n", &log));
  mount_tree(before, shared, false);
  // Plants a value under n's identity, index 0 below the root, so the test can see whether it is
  // dropped.
  shared.store.state_mut<int>(WidgetId::of(IdSegment::index(0))) = 7;
  Node after = Node("root", &log).child(OtherNode("n2", &log));
  // Index 0 exists in both trees, so the identity alone would match. The differing type is what
  // makes n count as removed.
  IdSet removed = unmount_removed(before, check_identities(after), false, shared);
  mount_tree(after, shared, false);
  EXPECT_EQ(removed, (IdSet{WidgetId::of(IdSegment::index(0))}));
  EXPECT_EQ(log, (std::vector<std::string>{"mount root", "mount n", "unmount n", "mount n2"}));
  // Mounting n2 under the same identity did not bring the 7 back or create a new value.
  EXPECT_FALSE(shared.store.contains(WidgetId::of(IdSegment::index(0))));
}

TEST(TreeWalk, KeyedWidgetsSurviveMovesAndEverythingDepartsWhenTheRootKeyChanges) {
  SharedState shared;
  Node before = Node("root").child(Node("w").child(Node("k").key("k")));
  // The unkeyed w at index 0 is matched by w0, although its name differs, and k is matched by its
  // key although it now sits under w1.
  Node after = Node("root").child(Node("w0")).child(Node("w1").child(Node("k").key("k")));
  IdentityMap identities = check_identities(after);
  // The flag says whether the root key changed. Here it did not, and nothing departs.
  EXPECT_EQ(unmount_removed(before, identities, false, shared), IdSet{});
  // The same two trees with the flag set: the root, w and k all depart, even though their
  // identities exist in the new tree. The ids are returned although nothing was mounted in
  // `shared`.
  EXPECT_EQ(unmount_removed(before, identities, true, shared).size(), 3u);
}

TEST(TreeWalk, DuplicateIdentitiesStopWithBothPaths) {
  // Both paths print alike because a keyed widget appears in its path by its key and not by its
  // index.
  EXPECT_EQ(stop_message([] { check_identities(Node("root").child(Node("a").key("k")).child(Node("b").key("k"))); }),
            "Duplicate widget key/identity WidgetId[\"k\"]: paths WidgetPath[\"k\"] and WidgetPath[\"k\"]. Keys must be "
            "unique within the nearest keyed ancestor (including retained children).");
  // Keys collide across unkeyed wrappers and retained children too.
  EXPECT_NE(stop_message([] {
              // `stop_message` gives "no stop" when nothing stopped, so this checks that the call
              // did stop without fixing the text.
              check_identities(Node("root").child(Node("w").child(Node("a").key("k"))).retained(Node("b").key("k")));
            }),
            "no stop");
  // The same key under two keyed parents does not collide.
  EXPECT_EQ(stop_message([] {
              // The identities are "p" then "k" and "q" then "k", so they differ in the first
              // part.
              check_identities(Node("root")
                                   .child(Node("p").key("p").child(Node("a").key("k")))
                                   .child(Node("q").key("q").child(Node("b").key("k"))));
            }),
            "no stop");
}

TEST(TreeWalk, ExitCandidatesNeedATimelineBoundsAndNoSurvivingDescendant) {
  const Timeline exit = Timeline::step(Animation{});
  // Three widgets leave with an exit timeline, and k stays by moving up to the root. Gone, unlaid
  // and box have the indexes 0, 1 and 2.
  Node old_root = Node("root")
                      .child(Node("gone").exit(exit))
                      .child(Node("unlaid").exit(exit))
                      .child(Node("box").exit(exit).child(Node("k").key("k")));
  Node new_root = Node("root").child(Node("k").key("k"));
  SharedState shared;
  IdSet removed = unmount_removed(old_root, check_identities(new_root), false, shared);
  // Paths of the widgets that stay, as they were in the old tree: the root, and k still inside
  // box.
  std::vector<WidgetPath> surviving = collect_paths(old_root, removed, false);
  // Index 1 is left out on purpose, so unlaid has no rectangle to be drawn in.
  RectByPath bounds{{WidgetPath::of(IdSegment::index(0)), {1, 2, 3, 4}},
                    {WidgetPath::of(IdSegment::index(2)), {0, 0, 9, 9}}};
  std::vector<ExitCandidate> candidates = collect_exit_candidates(old_root, removed, surviving, bounds);
  // Unlaid fails for want of bounds and box because k, which lives on, was inside it. That leaves
  // gone, with the rectangle it last had.
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].path, WidgetPath::of(IdSegment::index(0)));
  EXPECT_EQ(candidates[0].rect, (render::Rect{1, 2, 3, 4}));
  // Counts box and k: the ids are gathered below the path whether or not the widget was removed.
  EXPECT_EQ(collect_ids_under(old_root, {WidgetPath::of(IdSegment::index(2))}).size(), 2u);
}

TEST(ResourceScopes, IdsSurviveWhileTheSameWidgetDeclaresThemUnderAStableParent) {
  // Shared by the collections below and raised for each new scope, so a renewed scope cannot get
  // an id that was used before.
  std::uint64_t counter = 0;
  ScopeRegistry none;
  ScopeRegistry first =
      collect_resource_scopes(Node("root").scope("a").child(Node("in").scope("b")), none, counter, false, {});
  // The outer scope is numbered first, so a gets 1 and the nested b gets 2.
  EXPECT_EQ(first.resolve({"a"})->id, 1u);
  EXPECT_EQ(first.resolve({"a", "b"})->id, 2u);
  EXPECT_EQ(display_scope({"a", "b"}), "a/b");

  ScopeRegistry same =
      collect_resource_scopes(Node("root").scope("a").child(Node("in").scope("b")), first, counter, false, {});
  // The trees are new objects, but the same identities declare the same scopes, so the ids are
  // taken over from the previous registry.
  EXPECT_EQ(same.resolve({"a"})->id, 1u);
  EXPECT_EQ(same.resolve({"a", "b"})->id, 2u);
  EXPECT_TRUE(same.is_current(ScopeRef{{"a"}, 1}));

  // A new owner type for the outer scope renews it and the nested one.
  ScopeRegistry renewed =
      collect_resource_scopes(Node("root").scope("a").child(Node("in").scope("b")), same, counter, false, {WidgetId{}});
  EXPECT_EQ(renewed.resolve({"a"})->id, 3u);
  EXPECT_EQ(renewed.resolve({"a", "b"})->id, 4u);
  // The name a still resolves, but the reference carries the old id 1 while the scope now has 3.
  EXPECT_FALSE(renewed.is_current(ScopeRef{{"a"}, 1}));
  // The empty reference stands for the root scope, which stays current when the registry changes.
  EXPECT_TRUE(renewed.is_current(ScopeRef{}));

  std::uint64_t untouched = 9;
  // A tree that declares no scope gives an empty registry, whatever the previous one held, and
  // takes no id from the counter.
  EXPECT_TRUE(collect_resource_scopes(Node("root").child(Node("x")), renewed, untouched, false, {}).empty());
  EXPECT_EQ(untouched, 9u);
}

TEST(ResourceScopes, AScopeDeclaredTwiceStops) {
  std::uint64_t counter = 0;
  EXPECT_EQ(stop_message([&] {
              // Neither x nor y lies in another scope, so both declare plain "s". The path in the
              // message is that of y, the second one found.
              collect_resource_scopes(Node("root").child(Node("x").scope("s")).child(Node("y").scope("s")), {},
                                      counter, false, {});
            }),
            "Duplicate resource scope s at widget path WidgetPath[1]");
  EXPECT_EQ(stop_message([&] {
              // Here the full scopes are p/s and q/s, so the repeated last part does no harm.
              collect_resource_scopes(Node("root").child(Node("x").scope("p").child(Node("a").scope("s")))
                                          .child(Node("y").scope("q").child(Node("b").scope("s"))),
                                      {}, counter, false, {});
            }),
            "no stop");
}

}  // namespace
}  // namespace vantok::tui::core
