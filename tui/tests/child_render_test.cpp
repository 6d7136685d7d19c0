/*
 * Checks how a widget tree is laid out, drawn and recorded. LayoutCache keeps placements per path,
 * rendering cuts children to the visible area and slides them to new placements, and RenderCtx and
 * EventCtx translate between local, absolute and clipped positions. The tests share one pattern:
 * build a small tree with hand-picked rectangles, draw or resolve it, then read back the cache,
 * records, hit regions and bounds. Order matters in the animation and cache cases, because both
 * keep state from one call to the next.
 */
#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "test_support.hpp"
#include "test_widgets.hpp"
#include "vantok/tui/event_ctx.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace std::chrono_literals;
using testing::path;
using testing::TestWidget;
using testing::widget;

// Layout cache.

LayoutCtx root_layout(SharedState& shared) {
  // The path is left empty, so a widget resolved with this context is the root. The context only
  // points to the shared state, which must outlive it.
  LayoutCtx ctx;
  ctx.shared = &shared;
  return ctx;
}

TEST(LayoutCache, ResolvesOncePerPathAndRectangle) {
  SharedState shared;
  LayoutCache cache;
  // Counted by the widget each time its layout runs, which tells a real layout from a cached one
  // independently of the cache's own counters.
  int layouts = 0;
  const TestWidget w = widget().places({}, &layouts);
  cache.resolve(w, {0, 0, 80, 24}, root_layout(shared));
  cache.resolve(w, {0, 0, 80, 24}, root_layout(shared));
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(cache.misses(), 1u);
  EXPECT_EQ(cache.hits(), 1u);

  // The same path with another rectangle is a miss, and the new result replaces the old entry, so
  // the size stays 1.
  cache.resolve(w, {0, 0, 80, 23}, root_layout(shared));
  EXPECT_EQ(layouts, 2);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.area_of(WidgetPath{}), (Rect{0, 0, 80, 23}));

  // Clearing drops the entries but not the counters: misses stay at 2 and the next resolve makes
  // them 3.
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.misses(), 2u);
  cache.resolve(w, {0, 0, 80, 23}, root_layout(shared));
  EXPECT_EQ(cache.misses(), 3u);
}

TEST(LayoutCache, WarmsPlacedChildrenButNotZeroSizedOnes) {
  SharedState shared;
  LayoutCache cache;
  int child_layouts = 0;
  const TestWidget w = widget()
                           .places({{0, {0, 0, 5, 1}}, {1, {5, 0, 0, 1}}})
                           .child(widget().key("a").places({}, &child_layouts))
                           .child(widget().places({}, &child_layouts));
  cache.resolve(w, {0, 0, 10, 1}, root_layout(shared));
  EXPECT_EQ(child_layouts, 1);
  EXPECT_EQ(cache.area_of(path("a")), (Rect{0, 0, 5, 1}));
  EXPECT_FALSE(cache.area_of(path(1)).has_value());
  // A hit does not visit the children.
  cache.resolve(w, {0, 0, 10, 1}, root_layout(shared));
  EXPECT_EQ(child_layouts, 1);
}

TEST(LayoutCache, PlacementOutsideTheChildrenStops) {
  SharedState shared;
  LayoutCache cache;
  // Three children allow the indexes 0 to 2. Index 5 must panic even though its rectangle is
  // empty, so the zero-size skip must not come before the check.
  const TestWidget w = widget().places({{5, {0, 0, 0, 0}}}).child(widget()).child(widget()).child(widget());
  LayoutCtx ctx = root_layout(shared);
  // A path below the root shows that the panic names the widget at fault by index and key.
  ctx.path = path(2, "k");
  EXPECT_EQ(testing::panic_message([&] { cache.resolve(w, {0, 0, 4, 4}, ctx); }),
            "Invalid layout child 5 at WidgetPath[2 → \"k\"]");
}

// A widget that resolves its children through the cache inside its own layout.
struct Nesting final : WidgetOf<Nesting> {
  // Not owned. It must be set, and `kids` must hold at least one widget, before layout runs.
  LayoutCache* cache = nullptr;
  std::vector<WidgetBox> kids;
  std::span<const WidgetBox> children() const override { return kids; }
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override {
    // Enters resolve again while the outer call is still running, so the cache must cope with
    // entries being added during a layout. The child's path and area have to match the returned
    // placement, or the later warm-up would miss this entry.
    cache->resolve(*kids[0], area, ctx.child(IdSegment::index(0)));
    return {{{0, area}}, {}};
  }
};

TEST(LayoutCache, LayoutMayResolveThroughTheCache) {
  SharedState shared;
  LayoutCache cache;
  Nesting n;
  n.cache = &cache;
  n.kids.push_back(std::make_unique<TestWidget>(widget()));
  cache.resolve(n, {0, 0, 3, 3}, root_layout(shared));
  // One entry for the root and one for the child.
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.hits(), 1u);  // the warm-up found the child's entry
}

// Child rendering.

TEST(ChildRender, RecordsButSkipsChildrenWithoutArea) {
  testing::Frame frame(10, 4);
  int renders = 0;
  auto count = [&](const Rect&, const RenderCtx&) { ++renders; };
  // In a 10 × 4 frame child 0 has no height, child 1 starts past the right edge, and child 2 spans
  // columns 8 to 12, of which 8 and 9 can be seen.
  const TestWidget root = widget()
                              .places({{0, {0, 0, 4, 0}}, {1, {20, 1, 3, 1}}, {2, {8, 2, 5, 1}}})
                              .child(widget().on_render(count))
                              .child(widget().on_render(count))
                              .child(widget().on_render([&](const Rect& area, const RenderCtx&) {
                                ++renders;
                                EXPECT_EQ(area, (Rect{8, 2, 2, 1}));  // only the overlapping part
                              }));
  frame.draw(root);
  EXPECT_EQ(renders, 1);
  // `layout` keeps the placement uncut even for children that were not drawn, while `visible`
  // holds what remains after clipping.
  EXPECT_EQ(frame.record(path(0))->layout, (Rect{0, 0, 4, 0}));
  EXPECT_EQ(frame.record(path(1))->layout, (Rect{20, 1, 3, 1}));
  EXPECT_EQ(frame.visible(path(1)), (Rect{}));
  EXPECT_EQ(frame.record(path(2))->visible, (Rect{8, 2, 2, 1}));
}

TEST(ChildRender, BoundsModesDecideHitRegions) {
  testing::Frame frame(10, 4);
  const TestWidget root = widget()
                              .places({{0, {0, 0, 4, 1}}, {1, {0, 1, 4, 1}}})
                              .child(widget().bounds(BoundsMode::NoBounds).places({{0, {0, 0, 2, 1}}}).child(widget()))
                              .child(widget());
  frame.draw(root);
  // Regions are listed in drawing order, the root before its child.
  std::vector<WidgetPath> hit_paths;
  for (const HitRegion& h : *frame.hits.borrow()) hit_paths.push_back(h.path);
  // Nothing inside a widget without bounds registers a hit area.
  EXPECT_EQ(hit_paths, (std::vector<WidgetPath>{WidgetPath{}, path(1)}));
  // NoBounds takes away the hit area only: the widget is still recorded with its visible
  // rectangle, and the child inside it has a record too.
  EXPECT_EQ(frame.record(path(0))->hit, std::nullopt);
  EXPECT_EQ(frame.visible(path(0)), (Rect{0, 0, 4, 1}));
  EXPECT_EQ(frame.record(path(0, 0))->hit, std::nullopt);
}

TEST(ChildRender, LayoutTransitionSlidesToTheNewPlacement) {
  testing::Frame frame(40, 2);
  const TransitionSpec slide{Animation::of(100ms, Easing::linear()), Animation::of(100ms, Easing::linear()),
                             TransitionClip::Free, BoundsMode::LayoutRect};
  std::vector<Rect> drawn;
  // Builds a new tree per frame. The key keeps the box's path the same, so the animation state of
  // one frame is found again in the next.
  auto tree = [&](Rect at) {
    return widget().places({{0, at}}).child(
        widget().key("box").transition(slide).on_render([&](const Rect& area, const RenderCtx&) { drawn.push_back(area); }));
  };
  const Instant t0{};
  frame.draw(tree({0, 0, 10, 1}), t0);
  // The root keeps its path and area, so without this the cache would return the old placement and
  // nothing would slide.
  frame.cache.clear();
  frame.draw(tree({20, 0, 10, 1}), t0 + 1ms);
  // Drawing does not advance the animation by itself here; the tick comes first. The mutable
  // borrow is a temporary that ends with this statement, before the draw needs the store.
  frame.animations.borrow_mut()->tick(t0 + 51ms);
  frame.draw(tree({20, 0, 10, 1}), t0 + 51ms);
  frame.animations.borrow_mut()->tick(t0 + 200ms);
  frame.draw(tree({20, 0, 10, 1}), t0 + 200ms);
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0], (Rect{0, 0, 10, 1}));  // the first frame stands at its placement
  EXPECT_EQ(drawn[1], (Rect{0, 0, 10, 1}));
  // The slide starts in the frame at 1 ms, so at 51 ms half of its 100 ms has passed: 20 × 50 /
  // 100 = 10. At 200 ms it has ended.
  EXPECT_EQ(drawn[2], (Rect{10, 0, 10, 1}));
  EXPECT_EQ(drawn[3], (Rect{20, 0, 10, 1}));
  EXPECT_EQ(frame.record(path("box"))->layout, (Rect{20, 0, 10, 1}));
}

TEST(ChildRender, DepartingContextDrawsAtThePlacement) {
  testing::Frame frame(40, 2);
  const TransitionSpec slide{Animation::of(100ms, Easing::linear()), std::nullopt, TransitionClip::Free,
                             BoundsMode::LayoutRect};
  std::vector<Rect> drawn;
  std::vector<bool> departing_unhovered;
  const TestWidget root =
      widget().places({{0, {20, 0, 5, 1}}}).child(widget().transition(slide).on_render([&](const Rect& area, const RenderCtx& ctx) {
        drawn.push_back(area);
        departing_unhovered.push_back(ctx.departing && !ctx.is_hovered());
      }));
  SharedState layer_shared;
  // The child's path is marked as hovered on purpose, so the check in its render callback proves
  // that a departing context ignores it.
  layer_shared.hovered = path(0);
  // Empty, so there is no earlier position to slide from.
  const AnimationStore layer_store;
  BoundsTable layer_bounds;
  HitRegionList layer_hits;
  // The layer brings its own shared state, store, bounds and hits, so drawing it must not touch
  // those of the frame.
  const RenderCtx ctx = RenderCtx::root(frame.root_ctx(), layer_shared, layer_store, layer_bounds, layer_hits)
                            .with_clip(frame.buffer.area());
  render::Chunk chunk(frame.buffer);
  root.render(chunk, ctx);
  EXPECT_EQ(drawn, (std::vector<Rect>{{20, 0, 5, 1}}));
  EXPECT_EQ(departing_unhovered, (std::vector<bool>{true}));
  // Neither a record nor a cached layout may be left in the frame's own state by a departing
  // widget.
  EXPECT_TRUE(frame.shared.records.borrow()->empty());
  EXPECT_EQ(frame.cache.size(), 0u);
}

// Contexts.

TEST(RenderCtx, ClipsAndHitClips) {
  testing::Frame frame(20, 10);
  RenderCtx ctx = frame.root_ctx();
  ctx.origin = {5, 2};
  EXPECT_EQ(ctx.to_absolute({0, 0, 3, 3}), (Rect{5, 2, 3, 3}));
  // Columns 0 to 2 land at −5 to −3, wholly off the left edge, so there is no rectangle. Columns 4
  // to 6 land at −1 to 1 and are cut to start at 0 with a width of 2.
  ctx.origin = {-5, 0};
  EXPECT_EQ(ctx.to_absolute({0, 0, 3, 3}), std::nullopt);
  EXPECT_EQ(ctx.to_absolute({4, 0, 3, 3}), (Rect{0, 0, 2, 3}));
  ctx.origin = {};

  const RenderCtx clipped = ctx.with_clip({0, 0, 10, 10});
  EXPECT_EQ(clipped.clip, (Rect{0, 0, 10, 10}));
  // The areas do not meet, and the result is an empty clip rather than none, so everything under
  // it is cut away.
  const RenderCtx missed = clipped.with_clip({12, 0, 4, 4});
  EXPECT_EQ(missed.clip, (Rect{}));
  EXPECT_EQ(missed.clip_rect({0, 0, 5, 5}), std::nullopt);
  // The hit clip is cut to the current clip: columns and rows 8 to 11 against an end of 10 leave 2
  // × 2.
  EXPECT_EQ(clipped.with_hit_clip(Rect{8, 8, 4, 4}).hit_clip, (Rect{8, 8, 2, 2}));
  // No hit clip to apply gives an empty one, not an unlimited one.
  EXPECT_EQ(clipped.with_hit_clip(std::nullopt).hit_clip, (Rect{}));

  // A widget wholly outside the clip: zero visible rectangle, no hit region, no bounds.
  RenderCtx child = missed.child(IdSegment::index(0));
  child.register_area({12, 0, 4, 4});
  child.record_bounds({12, 0, 4, 4}, {12, 0, 4, 4}, BoundsMode::LayoutRect);
  EXPECT_EQ(frame.visible(path(0)), (Rect{}));
  EXPECT_TRUE(frame.hits.borrow()->empty());
  EXPECT_EQ(ctx.bounds_of(testing::id(0)), std::nullopt);
}

TEST(RenderCtx, UnionBoundsCoverBothRectangles) {
  testing::Frame frame(20, 10);
  const RenderCtx ctx = frame.root_ctx().with_clip({0, 0, 20, 10}).child(IdSegment::index(0));
  // The area is registered before the bounds are recorded; the second call then widens the region
  // of the first instead of adding another.
  ctx.register_area({2, 2, 4, 2});
  ctx.record_bounds({2, 2, 4, 2}, {4, 3, 4, 2}, BoundsMode::Union);
  ASSERT_EQ(frame.hits.borrow()->size(), 1u);
  // Columns 2 to 5 and 4 to 7 join to 2 to 7, rows 2 to 3 and 3 to 4 to 2 to 4: 6 × 3 cells. The
  // bounds found by id stay those of the second rectangle alone.
  EXPECT_EQ(frame.hits.borrow()->front().rect, (Rect{2, 2, 6, 3}));
  EXPECT_EQ(ctx.bounds_of(testing::id(0)), (Rect{4, 3, 4, 2}));
}

// A departing layer keeps its id index across frames while its bounds table
// is a new one: a position taken over by another path finds nothing.
TEST(RenderCtx, AnIdWhoseBoundsEntryAnotherPathTookOverHasNoBounds) {
  testing::Frame frame(20, 10);
  const RenderCtx ctx = frame.root_ctx().with_clip({0, 0, 20, 10});
  ctx.child(IdSegment::index(0)).register_area({2, 2, 4, 2});
  ASSERT_EQ(ctx.bounds_of(testing::id(0)), (Rect{2, 2, 4, 2}));
  // Empties the table but not the id index. Child 1 then takes the position child 0 had, so the
  // lookup has to compare paths or child 0 would be given child 1's rectangle.
  frame.bounds.borrow_mut()->clear();
  ctx.child(IdSegment::index(1)).register_area({5, 5, 3, 3});
  EXPECT_EQ(ctx.bounds_of(testing::id(1)), (Rect{5, 5, 3, 3}));
  EXPECT_EQ(ctx.bounds_of(testing::id(0)), std::nullopt);
}

// One pointer position and what the four translations make of it. The optional ones are empty
// outside their area, `from_origin` stops at 0, and `in_inner` may be negative.
struct PointerCase {
  const char* name;
  std::uint16_t column, row;
  std::optional<CellPoint> in_bounds;
  CellPoint from_origin;
  Offset in_inner;
  std::optional<CellPoint> in_content;
};

class EventPointer : public ::testing::TestWithParam<PointerCase> {};

// A widget drawn at (2, 1, 6, 5) under an origin of (10, 10).
TEST_P(EventPointer, RelativePositions) {
  SharedState shared;
  // With the origin added, the widget covers columns 12 to 17 and rows 11 to 15 of the screen.
  shared.records.borrow_mut()->emplace(path(0), WidgetRecord{{2, 1, 6, 5}, {2, 1, 6, 5}, {}, {10, 10}, std::nullopt});
  EventCtx ctx;
  ctx.path = path(0);
  ctx.shared = &shared;
  const PointerCase& c = GetParam();
  const render::Event event = render::MouseEvent{render::MouseEventKind::Move, render::MouseButton::Left, c.column, c.row, {}};
  EXPECT_EQ(ctx.pointer_in_bounds(event), c.in_bounds);
  EXPECT_EQ(ctx.pointer_from_origin(event), c.from_origin);
  EXPECT_EQ(ctx.pointer_in_inner(event), c.in_inner);
  EXPECT_EQ(ctx.pointer_in_content(event, 1, 1), c.in_content);
}

// Column 18 is 18 − 12 = 6, one past a width of 6, hence outside. Column 4 is left of the origin,
// so `from_origin` gives 0 instead of −6, while `in_inner` keeps 4 − 12 = −8. The first content
// cell lies one column and two rows into the widget.
INSTANTIATE_TEST_SUITE_P(
    Contexts, EventPointer,
    ::testing::Values(PointerCase{"top_left", 12, 11, CellPoint{0, 0}, {2, 1}, {0, 0}, std::nullopt},
                      PointerCase{"first_content_cell", 13, 13, CellPoint{1, 2}, {3, 3}, {1, 2}, CellPoint{0, 0}},
                      PointerCase{"right_edge_is_outside", 18, 12, std::nullopt, {8, 2}, {6, 1}, std::nullopt},
                      PointerCase{"left_of_origin", 4, 12, std::nullopt, {0, 2}, {-8, 1}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventCtx, ContentRowsAndState) {
  SharedState shared;
  EventCtx ctx;
  ctx.path = path(3);
  ctx.id = testing::id(3);
  ctx.shared = &shared;
  EXPECT_EQ(ctx.content_rows(true, 6, 1), 3);  // no record: the default height
  // The border alone needs more than one row, so the count stops at 0 instead of going negative.
  // Above, 6 rows less 2 for the border and 1 more leave 3.
  EXPECT_EQ(ctx.content_rows(true, 1, 0), 0);
  EXPECT_EQ(ctx.layout_ctx(), std::nullopt);  // no theme
  // Taking the mutable state marks the shared state as changed and stores the value under the
  // context's id.
  ctx.state_mut<int>() = 7;
  EXPECT_TRUE(shared.changed);
  EXPECT_EQ(shared.store.state<int>(testing::id(3)), 7);
}

}  // namespace
}  // namespace vantok::tui
