/*
 * Drives an animation store by hand with explicit time stamps, so each expected value follows from
 * the offsets alone and no test waits. A request names an owner, a property and a target; the
 * first one sets the starting state, and a later one with another target starts a run from what
 * was shown. Values and rectangles are keyed by widget id, while timelines and shared rectangles
 * take a widget path. Each test builds its own store, so the order of requests and ticks inside a
 * test is what matters.
 */
#include <gtest/gtest.h>

#include "vantok/tui/animation_store.hpp"

namespace vantok::tui {
namespace {

using namespace std::chrono_literals;

const Instant t0{};
const MotionSettings kMotion{};
// The 120ms length fixes the sample times below: 60ms after a start is half-way, where this
// ease-out has already covered 0.75 of the distance.
const Animation kHover = Animation::of(120ms, Easing::ease_out());
const WidgetId kButton = WidgetId::of(IdSegment::index(0));

TEST(AnimationStore, FirstRequestShowsTheTargetAtOnce) {
  AnimationStore store;
  // With no earlier value there is nothing to move from, so the target is stored as it is and
  // false reports that no run began.
  EXPECT_FALSE(store.animate_value(kButton, "button-hover", 1.0, kHover, kMotion, t0));
  EXPECT_EQ(store.current_value(kButton, "button-hover"), 1.0);
  EXPECT_FALSE(store.is_animating());
  EXPECT_EQ(store.current_value(kButton, "panel-hover"), std::nullopt);
}

TEST(AnimationStore, SameTargetEveryFrameKeepsTheRun) {
  AnimationStore store;
  // Seeds 0.0 first; without it the request for 1.0 would be a first request and land at once.
  store.animate_value(kButton, "button-hover", 0.0, kHover, kMotion, t0);
  EXPECT_TRUE(store.animate_value(kButton, "button-hover", 1.0, kHover, kMotion, t0));
  EXPECT_TRUE(store.is_animating());
  EXPECT_TRUE(store.animate_value(kButton, "button-hover", 1.0, kHover, kMotion, t0 + 16ms));
  EXPECT_TRUE(store.tick(t0 + 60ms));
  // Half-way from t0 gives 1 - 0.5 * 0.5 = 0.75. A restart at 16ms would have left only 44 of
  // 120ms elapsed, about 0.6.
  EXPECT_NEAR(*store.current_value(kButton, "button-hover"), 0.75, 1e-9);  // the run was not restarted
  EXPECT_TRUE(store.tick(t0 + 120ms));
  EXPECT_FALSE(store.is_animating());
  // Once landed, asking for the same target again neither starts a run nor reports a change.
  EXPECT_FALSE(store.animate_value(kButton, "button-hover", 1.0, kHover, kMotion, t0 + 130ms));
}

TEST(AnimationStore, ReducedMotionLandsAtOnce) {
  AnimationStore store;
  MotionSettings reduced;
  reduced.reduced_motion = true;
  store.animate_value(kButton, "button-hover", 0.0, kHover, reduced, t0);
  // True here reports the change of value, not a run: the store is idle right after it.
  EXPECT_TRUE(store.animate_value(kButton, "button-hover", 1.0, kHover, reduced, t0));
  EXPECT_EQ(store.current_value(kButton, "button-hover"), 1.0);
  EXPECT_FALSE(store.is_animating());
}

TEST(AnimationStore, LayoutRectStandsStillOnItsFirstFrame) {
  AnimationStore store;
  TransitionSpec spec{kHover, kHover};
  AnimatedRect first = store.animate_rect(kButton, "layout", {0, 0, 10, 1}, spec, kMotion, t0);
  EXPECT_EQ(first.rect, (render::Rect{0, 0, 10, 1}));
  EXPECT_FALSE(first.running_or_changed);
  AnimatedRect moved = store.animate_rect(kButton, "layout", {20, 0, 10, 1}, spec, kMotion, t0 + 16ms);
  EXPECT_TRUE(moved.running_or_changed);
  // The frame that retargets still shows the old rectangle, as no time has passed since the run
  // began at 16ms.
  EXPECT_EQ(moved.rect, (render::Rect{0, 0, 10, 1}));
  // 76ms is 60ms into that run, so x lies strictly between 0 and 20.
  AnimatedRect later = store.animate_rect(kButton, "layout", {20, 0, 10, 1}, spec, kMotion, t0 + 76ms);
  EXPECT_GT(later.rect.x, 0);
  EXPECT_LT(later.rect.x, 20);
  store.tick(t0 + 200ms);
  EXPECT_EQ(store.animate_rect(kButton, "layout", {20, 0, 10, 1}, spec, kMotion, t0 + 200ms).rect,
            (render::Rect{20, 0, 10, 1}));
}

TEST(AnimationStore, SharedRectGlidesFromTheLastOwner) {
  AnimationStore store;
  TransitionSpec spec{kHover, kHover};
  const WidgetPath a = WidgetPath::of(IdSegment::index(0));
  const WidgetPath b = WidgetPath::of(IdSegment::index(1));
  store.animate_shared_rect("card", a, {0, 0, 4, 4}, spec, kMotion, t0);
  // Another path asks under the same name, so the glide starts at the rectangle last shown for the
  // first path, size included.
  AnimatedRect r = store.animate_shared_rect("card", b, {40, 10, 8, 8}, spec, kMotion, t0 + 16ms);
  EXPECT_TRUE(r.running_or_changed);
  EXPECT_EQ(r.rect, (render::Rect{0, 0, 4, 4}));
}

TEST(AnimationStore, TimelinesPlayOnceUnlessRestarted) {
  AnimationStore store;
  const WidgetPath p = WidgetPath::of(IdSegment::key("box"));
  const Timeline enter = Timeline::step(Animation::of(100ms, Easing::linear()), StepEffect::code(1));
  PlayedTimeline first = store.play_timeline(p, "enter", enter, false, t0, kMotion);
  EXPECT_TRUE(first.changed_or_active);
  // Asking again without restart keeps the start at t0: 50 of 100ms gives 0.5.
  PlayedTimeline again = store.play_timeline(p, "enter", enter, false, t0 + 50ms, kMotion);
  ASSERT_EQ(again.values.size(), 1u);
  EXPECT_NEAR(again.values[0].progress, 0.5, 1e-9);
  PlayedTimeline restarted = store.play_timeline(p, "enter", enter, true, t0 + 50ms, kMotion);
  EXPECT_NEAR(restarted.values[0].progress, 0.0, 1e-9);
  // The restart at 50ms moved the end to 150ms. The end itself no longer counts as running.
  EXPECT_TRUE(store.timeline_running(p, "enter", t0 + 100ms));
  EXPECT_FALSE(store.timeline_running(p, "enter", t0 + 150ms));

  const Timeline instant = Timeline::step(Animation{}, StepEffect::code(0));
  store.play_timeline(p, "flash", instant, false, t0, kMotion);
  // A step with a default animation is not running even at its own start time.
  EXPECT_FALSE(store.timeline_running(p, "flash", t0));
}

TEST(AnimationStore, TakeWidgetsMovesEntriesWithTheirProgress) {
  AnimationStore store;
  const WidgetPath root = WidgetPath::of(IdSegment::index(2));
  const WidgetPath child = root.with_segment(IdSegment::index(0));
  const Timeline exit = Timeline::step(Animation::of(200ms, Easing::linear()), StepEffect::code(3));
  store.play_timeline(child, "exit", exit, true, t0, kMotion);
  // A sibling outside the taken root, there to show that only the named subtree leaves the store.
  store.play_timeline(WidgetPath::of(IdSegment::index(3)), "exit", exit, true, t0, kMotion);
  store.animate_value(kButton, "button-hover", 1.0, kHover, kMotion, t0);
  store.animate_shared_rect("card", root, {0, 0, 1, 1}, {}, kMotion, t0);

  // Ids select the values and paths select the timelines; a path also takes along what lies
  // beneath it, here the child's.
  AnimationStore taken = store.take_widgets({kButton}, {root});
  // The start time moves with the entry: 50 of 200ms gives 0.25, as if it had stayed.
  EXPECT_NEAR(taken.timeline_values(child, "exit", t0 + 50ms)[0].progress, 0.25, 1e-9);
  EXPECT_TRUE(store.timeline_values(child, "exit", t0 + 50ms).empty());
  EXPECT_FALSE(store.timeline_values(WidgetPath::of(IdSegment::index(3)), "exit", t0).empty());
  EXPECT_EQ(taken.current_value(kButton, "button-hover"), 1.0);
  EXPECT_EQ(store.current_value(kButton, "button-hover"), std::nullopt);
}

}  // namespace
}  // namespace vantok::tui
