/*
 * Checks three independent helpers: following a path through the widget tree, moving the state of
 * departing widgets into a SharedState of their own, and shrinking the rectangle of a widget
 * during its exit. The route and area tests are tables of inputs and expected results; the state
 * test runs in order, since its later checks depend on what was already moved out.
 */
#include <gtest/gtest.h>

#include "runtime_test_widgets.hpp"
#include "vantok/tui/runtime/core/exit_area.hpp"
#include "vantok/tui/runtime/core/reconcile.hpp"
#include "vantok/tui/runtime/core/route.hpp"

namespace vantok::tui::core {
namespace {

using testing::Node;

WidgetPath path_of(auto... segments) { return WidgetPath::of(segments...); }
IdSegment idx(std::size_t i) { return IdSegment::index(i); }
IdSegment key(std::string k) { return IdSegment::key(std::move(k)); }

// Prints each frame's path together with its id, so one string comparison covers both.
std::vector<std::string> paths(const std::vector<RouteFrame>& route) {
  std::vector<std::string> out;
  for (const RouteFrame& f : route) out.push_back(to_string(f.path) + " " + to_string(f.id));
  return out;
}

TEST(FindWidgetByPath, ResolvesAsFarAsThePathLeads) {
  Node root = Node("root").child(Node("a").key("a").child(Node("x"))).child(Node("b")).retained(Node("h").key("h"));
  struct Row {
    std::optional<WidgetPath> target;
    bool retained;
    std::vector<std::string> route;
  };
  // A segment that matches nothing ends the route without an error, leaving the frames reached so
  // far. Widget a has one child, so index 5 below it yields the root and a.
  const std::vector<Row> rows = {
      {std::nullopt, false, {"WidgetPath[] WidgetId[]"}},
      {path_of(key("a"), idx(0)), false,
       {"WidgetPath[] WidgetId[]", "WidgetPath[\"a\"] WidgetId[\"a\"]", "WidgetPath[\"a\" → 0] WidgetId[\"a\" → 0]"}},
      {path_of(key("a"), idx(5)), false, {"WidgetPath[] WidgetId[]", "WidgetPath[\"a\"] WidgetId[\"a\"]"}},
      // The first retained child sits at the number of children.
      {path_of(idx(2)), false, {"WidgetPath[] WidgetId[]"}},
      {path_of(idx(2)), true, {"WidgetPath[] WidgetId[]", "WidgetPath[2] WidgetId[2]"}},
      {path_of(key("h")), false, {"WidgetPath[] WidgetId[]"}},
      {path_of(key("h")), true, {"WidgetPath[] WidgetId[]", "WidgetPath[\"h\"] WidgetId[\"h\"]"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target ? to_string(*row.target) : "none");
    EXPECT_EQ(paths(find_widget_by_path(root, row.target, row.retained)), row.route);
  }
  std::vector<RouteFrame> route = find_widget_by_path(root, path_of(key("a"), idx(0)), false);
  // The frame at the given path is itself kept: of root, a and a → 0, the first two remain.
  retain_under_path(route, path_of(key("a")));
  EXPECT_EQ(route.size(), 2u);
}

TEST(CarryOver, MovesOnlyTheMountedDepartingWidgetsState) {
  SharedState shared;
  const WidgetId gone = WidgetId::of(idx(0)), stays = WidgetId::of(idx(1)), never_mounted = WidgetId::of(idx(2));
  shared.mark_mounted(gone, type_id<Node>());
  shared.mark_mounted(stays, type_id<Node>());
  shared.store.state_mut<int>(gone) = 1;
  shared.store.state_mut<int>(stays) = 2;
  // This widget gets state but no mounted mark. It is named in the carry-over below, yet its state
  // must not be carried.
  shared.store.state_mut<int>(never_mounted) = 3;
  std::unique_ptr<SharedState> carried = carry_over(shared, IdSet{gone, never_mounted});
  EXPECT_EQ(*carried->store.find<int>(gone), 1);
  EXPECT_TRUE(carried->mounted_types.contains(gone));
  EXPECT_FALSE(carried->store.contains(never_mounted));
  EXPECT_FALSE(shared.store.contains(gone));
  EXPECT_FALSE(shared.mounted_types.contains(gone));
  // The set names what may stay. The state of gone has already been moved out and stays is not
  // named, so nothing is left.
  retain_mounted(shared, IdSet{gone});
  EXPECT_TRUE(shared.store.empty());
  EXPECT_TRUE(shared.mounted_types.empty());
}

TEST(ApplyTransitionArea, ShrinksByTheExitProgress) {
  auto value = [](std::uint8_t code, double progress) {
    return TimelineValue{TimelineStep{Animation{}, StepEffect::code(code)}, progress, false};
  };
  struct Row {
    std::vector<TimelineValue> values;
    render::Rect expected;
  };
  const render::Rect rect{4, 6, 10, 7};
  // Codes 1 and 2 reduce the height only: at 0.25, 7 × 0.75 = 5.25 gives 5. Code 3 reduces both
  // sides around the centre: at 0.5 the width is 5 and the height 4, and the offsets (10 - 5) / 2
  // and (7 - 4) / 2 are cut to 2 and 1, giving {6, 7, 5, 4}. Several values apply in turn, so 1
  // and then 3 take the height from 7 to 4 to 2. Codes 0 and 4 change nothing, and a negative
  // progress counts as none instead of enlarging the area.
  const std::vector<Row> rows = {
      {{}, rect},
      {{value(1, 0.5)}, {4, 6, 10, 4}},  // 3.5 rounds away from zero
      {{value(2, 0.25)}, {4, 6, 10, 5}},
      {{value(3, 0.5)}, {6, 7, 5, 4}},
      {{value(3, 1.0)}, {9, 9, 0, 0}},
      {{value(0, 0.9), value(4, 0.9)}, rect},
      {{value(1, 0.5), value(3, 0.5)}, {6, 7, 5, 2}},
      {{value(1, -3.0)}, rect},
  };
  for (const Row& row : rows) EXPECT_EQ(apply_transition_area(rect, row.values), row.expected);
}

}  // namespace
}  // namespace vantok::tui::core
