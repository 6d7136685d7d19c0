#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {
namespace {

IdSegment I(std::size_t n) { return IdSegment::index(n); }
IdSegment K(std::string k) { return IdSegment::key(std::move(k)); }

TEST(WidgetIdentity, Printing) {
  struct Case {
    std::string printed;
    std::string expected;
  };
  const Case cases[] = {
      {to_string(WidgetPath()), "WidgetPath[]"},
      {to_string(WidgetId()), "WidgetId[]"},
      {to_string(WidgetId::of(I(2), I(1))), "WidgetId[2 \u2192 1]"},
      {to_string(WidgetPath::of(I(0), K("a"), I(2))), "WidgetPath[0 \u2192 \"a\" \u2192 2]"},
      // Keys are escaped: quotes, backslashes and control characters.
      {to_string(WidgetPath::of(K("a\"b"))), "WidgetPath[\"a\\\"b\"]"},
      {to_string(WidgetPath::of(K("\x1b[2J"))), "WidgetPath[\"\\u{1b}[2J\"]"},
      {fmt::format("{}", WidgetId::of(K("x"))), "WidgetId[\"x\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.printed, c.expected);
}

TEST(WidgetIdentity, DescendFollowsNearestKeyedAncestor) {
  // root → 0 → key k → 1 → key m
  const IdSegment steps[] = {I(0), K("k"), I(1), K("m")};
  const WidgetPath paths[] = {WidgetPath::of(I(0)), WidgetPath::of(I(0), K("k")), WidgetPath::of(I(0), K("k"), I(1)),
                              WidgetPath::of(I(0), K("k"), I(1), K("m"))};
  const WidgetId ids[] = {WidgetId::of(I(0)), WidgetId::of(K("k")), WidgetId::of(K("k"), I(1)),
                          WidgetId::of(K("k"), K("m"))};
  WidgetPath path;
  WidgetId id, keyed;
  for (std::size_t i = 0; i < 4; ++i) {
    path = path.with_segment(steps[i]);
    auto d = WidgetId::descend(id, keyed, steps[i]);
    id = d.id;
    keyed = d.keyed_id;
    EXPECT_EQ(path, paths[i]) << i;
    EXPECT_EQ(id, ids[i]) << i;
  }
  EXPECT_EQ(keyed, WidgetId::of(K("k"), K("m")));
}

TEST(WidgetIdentity, KeyedWidgetKeepsIdAcrossUnkeyedContainers) {
  const WidgetId keyed_root = WidgetId::of(K("app"));
  // Under container 0 and under container 3 of the same keyed ancestor.
  auto under = [&](std::size_t container) {
    auto c = WidgetId::descend(keyed_root, keyed_root, I(container));
    return WidgetId::descend(c.id, c.keyed_id, K("item")).id;
  };
  EXPECT_EQ(under(0), under(3));
  // The same key under two different keyed ancestors does not collide.
  auto other = WidgetId::descend(WidgetId::of(K("other")), WidgetId::of(K("other")), K("item")).id;
  EXPECT_NE(under(0), other);
}

TEST(WidgetIdentity, StartsWithAndAncestors) {
  const WidgetPath p = WidgetPath::of(I(0), K("a"), I(3));
  EXPECT_TRUE(p.starts_with(p));
  EXPECT_TRUE(p.starts_with(WidgetPath()));
  EXPECT_TRUE(p.starts_with(WidgetPath::of(I(0), K("a"))));
  EXPECT_FALSE(WidgetPath::of(I(0)).starts_with(p));
  EXPECT_FALSE(WidgetPath::of(I(3)).starts_with(WidgetPath::of(K("3"))));
  EXPECT_NE(I(3), K("3"));

  auto anc = p.ancestors();
  ASSERT_EQ(anc.size(), 4u);
  EXPECT_TRUE(anc[0].is_root());
  EXPECT_EQ(anc[2], WidgetPath::of(I(0), K("a")));
  EXPECT_EQ(anc[3], p);
  EXPECT_EQ(WidgetPath().ancestors().size(), 1u);
}

TEST(WidgetIdentity, DeepPathsBehaveLikeShallowOnes) {
  WidgetPath deep;
  for (std::size_t i = 0; i < 8; ++i) deep.push(I(i));
  WidgetPath nine = deep.with_segment(K("ninth"));
  EXPECT_EQ(nine.len(), 9u);
  EXPECT_EQ(deep.len(), 8u);  // unchanged by with_segment

  WidgetPath copy = nine;
  EXPECT_EQ(copy, nine);
  EXPECT_EQ(std::hash<WidgetPath>{}(copy), std::hash<WidgetPath>{}(nine));
  auto last = copy.pop();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(*last, K("ninth"));
  EXPECT_EQ(copy, deep);
  copy.push(K("ninth"));
  EXPECT_EQ(copy, nine);
  WidgetPath moved = std::move(copy);
  EXPECT_EQ(moved, nine);
  EXPECT_TRUE(moved.starts_with(deep));

  std::unordered_set<WidgetPath> set{deep, nine, WidgetPath()};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.contains(WidgetPath::of(I(0), I(1), I(2), I(3), I(4), I(5), I(6), I(7))));
}

// Keys longer than a segment holds are shared text: chains built apart from
// equal texts are equal, hash alike and survive copies, moves and growth.
TEST(WidgetIdentity, LongKeysCompareByTextAtEveryDepth) {
  const std::string long_key(40, 'k');
  for (const std::size_t depth : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{20}}) {
    WidgetPath a, b;
    for (std::size_t i = 0; i < depth; ++i) {
      a.push(i % 3 == 0 ? K(long_key + std::to_string(i)) : I(i));
      b.push(i % 3 == 0 ? K(long_key + std::to_string(i)) : I(i));
    }
    EXPECT_EQ(a, b) << depth;
    EXPECT_EQ(std::hash<WidgetPath>{}(a), std::hash<WidgetPath>{}(b)) << depth;
    WidgetPath other = b;
    other.pop();
    other.push(K(long_key + "x"));
    EXPECT_FALSE(a == other) << depth;
    WidgetPath short_key = b;
    short_key.pop();
    short_key.push(K("short"));
    EXPECT_FALSE(a == short_key) << depth;

    // A chain grows while it appends one of its own segments.
    WidgetPath grown = a;
    for (std::size_t i = 0; i < 10; ++i) grown.push(grown.segments()[0]);
    ASSERT_EQ(grown.len(), depth + 10) << depth;
    for (std::size_t i = depth; i < grown.len(); ++i) EXPECT_EQ(grown.segments()[i], a.segments()[0]) << depth;
    WidgetPath moved = std::move(grown);
    EXPECT_TRUE(moved.starts_with(a)) << depth;
    a = moved;
    EXPECT_EQ(a, moved) << depth;
  }
}

// The hash is carried along as a chain grows and shrinks: every way of
// reaching a chain gives it the hash of the same chain built fresh, so that
// lookups find it and equality, which asks the hash first, holds.
TEST(WidgetIdentity, EveryWayToAChainGivesItsHash) {
  const std::string long_key(40, 'q');
  const std::vector<IdSegment> steps = {I(0), K("a"), I(7), K(long_key), I(1u << 20), K(""), I(3), I(0), I(2),
                                        K("tail")};
  const auto fresh = [&](std::size_t n) {
    SegmentList list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(steps[i]);
    return WidgetPath(std::move(list));
  };
  WidgetPath pushed;
  for (std::size_t n = 1; n <= steps.size(); ++n) {
    pushed.push(steps[n - 1]);
    const WidgetPath expected = fresh(n);
    const WidgetPath grown = fresh(n - 1).with_segment(steps[n - 1]);
    const std::vector<WidgetPath> prefixes = expected.ancestors();
    struct Route {
      const char* name;
      const WidgetPath& path;
    } routes[] = {{"pushed", pushed}, {"with_segment", grown}, {"last ancestor", prefixes.back()}};
    for (const Route& r : routes) {
      EXPECT_EQ(r.path, expected) << r.name << " at " << n;
      EXPECT_EQ(r.path.hash(), expected.hash()) << r.name << " at " << n;
    }
    EXPECT_EQ(prefixes[n - 1].hash(), fresh(n - 1).hash()) << n;
  }
  for (std::size_t n = steps.size(); n > 0; --n) {
    ASSERT_TRUE(pushed.pop());
    EXPECT_EQ(pushed, fresh(n - 1)) << n;
    EXPECT_EQ(pushed.hash(), fresh(n - 1).hash()) << n;
  }
  EXPECT_EQ(WidgetPath::of(I(0), K("a"), I(7)).hash(), fresh(3).hash());

  // Same segments in another order, or one more step: unequal.
  EXPECT_NE(WidgetPath::of(I(0), I(1)), WidgetPath::of(I(1), I(0)));
  EXPECT_NE(WidgetPath::of(I(0), I(0)), WidgetPath::of(I(0)));

  // A moved-from chain is the root, hash included, and grows as one.
  WidgetPath source = fresh(5);
  WidgetPath taken = std::move(source);
  EXPECT_EQ(taken, fresh(5));
  EXPECT_EQ(source, WidgetPath());  // NOLINT(bugprone-use-after-move)
  source.push(I(0));
  EXPECT_EQ(source, fresh(1));
  WidgetPath assigned;
  assigned = std::move(taken);
  EXPECT_EQ(taken, WidgetPath());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(assigned.hash(), fresh(5).hash());
}

TEST(WidgetIdentity, PopOfRootIsNone) {
  WidgetId root;
  EXPECT_FALSE(root.pop().has_value());
}

}  // namespace
}  // namespace vantok::tui
