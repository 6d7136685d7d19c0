/*
 * Checks the timing mathematics behind animations: easing curves, sampling over time and scaling
 * by motion settings. An easing maps a fraction of the run to progress. Animation::sample works
 * out the delay, the current run and its direction before the easing is applied, and scaled
 * returns a changed copy for a given speed or reduced motion. The value tests are tables of cases,
 * so a new case is one more entry with its expected number worked out by hand.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vantok/render/panic.hpp"
#include "vantok/tui/animation.hpp"

namespace vantok::tui {
namespace {

using namespace std::chrono_literals;

TEST(Easing, ValuesAtFixedPoints) {
  struct Case {
    Easing easing;
    double x;
    double expected;
  };
  // Input is clamped to 0..1 and NaN counts as 0. The quadratic cases can be checked by hand:
  // ease_in_out at 0.75 is 1 - 2 * 0.25 * 0.25 = 0.875. Steps round up, so steps(4) at 0.3 gives
  // ceil(1.2) / 4 = 0.5, and steps(0) behaves like a single step.
  const Case cases[] = {
      {Easing::linear(), 0.3, 0.3},
      {Easing::linear(), -2.0, 0.0},
      {Easing::linear(), 7.0, 1.0},
      {Easing::ease_in(), 0.5, 0.25},
      {Easing::ease_out(), 0.5, 0.75},
      {Easing::ease_in_out(), 0.25, 0.125},
      {Easing::ease_in_out(), 0.5, 0.5},
      {Easing::ease_in_out(), 0.75, 0.875},
      {Easing::steps(4), 0.3, 0.5},
      {Easing::steps(4), 0.0, 0.0},
      {Easing::steps(4), 1.0, 1.0},
      {Easing::steps(0), 0.01, 1.0},
      {Easing::steps(0), 0.0, 0.0},
      {Easing::cubic_bezier(0, 0, 1, 1), 0.0, 0.0},  // zero slope at 0: no Newton step, Y(0)
      {Easing::cubic_bezier(0.22, 1, 0.36, 1), 1.0, 1.0},
      {Easing::linear(), std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.easing.apply(c.x), c.expected, 1e-12) << c.x;
}

TEST(Easing, BezierIsMonotonicAndNearTheIdentityForLinearControls) {
  const Easing curves[] = {Easing::cubic_bezier(0.22, 1, 0.36, 1), Easing::cubic_bezier(0.42, 0, 0.58, 1),
                           Easing::cubic_bezier(0.25, 0.1, 0.25, 1), Easing::cubic_bezier(0, 0, 1, 1)};
  for (const Easing& e : curves) {
    double prev = 0.0;
    for (int i = 0; i <= 200; ++i) {
      double y = e.apply(i / 200.0);
      // The small tolerance allows for rounding in the curve's solution; a real step backwards
      // would still fail.
      EXPECT_GE(y, prev - 1e-9) << i;
      EXPECT_GE(y, 0.0);
      EXPECT_LE(y, 1.0);
      prev = y;
    }
  }
  // With these controls X and Y are the same polynomial, so the output equals the input up to the
  // accuracy of the solution for x.
  for (double t : {0.1, 0.37, 0.5, 0.9}) EXPECT_NEAR(Easing::cubic_bezier(0, 0, 1, 1).apply(t), t, 1e-3);
  // The desk's curve is past 0.9 before the middle of the run.
  EXPECT_GT(Easing::cubic_bezier(0.22, 1, 0.36, 1).apply(0.45), 0.9);
}

TEST(Animation, SampleAcrossDelayRepeatAndDirection) {
  struct Case {
    Animation animation;
    Duration elapsed;
    AnimationSample expected;
  };
  const Animation delayed_jump{0ms, 100ms, Easing::ease_in_out()};
  const Animation alternate{1s, 0ms, Easing::ease_in(), Repeat::count(2), Direction::Alternate};
  const Animation reverse{1s, 0ms, Easing::linear(), Repeat::once(), Direction::Reverse};
  const Animation count0{1s, 0ms, Easing::linear(), Repeat::count(0)};
  const Animation forever{1s, 0ms, Easing::linear(), Repeat::infinite(), Direction::Alternate};
  // Direction is applied before easing: at 1250ms alternate is a quarter into its backward run, so
  // ease_in gets 0.75 and returns 0.5625. A finished sample reports 1.0 even for reverse, whose
  // run heads towards 0. A count of 0 still plays one run. At 3250ms forever is in its fourth run,
  // which goes backwards.
  const Case cases[] = {
      {delayed_jump, 50ms, {false, 0.0}},
      {delayed_jump, 100ms, {true, 1.0}},
      {alternate, 250ms, {false, 0.0625}},
      {alternate, 1250ms, {false, 0.5625}},
      {alternate, 2s, {true, 1.0}},
      {reverse, 250ms, {false, 0.75}},
      {reverse, 1s, {true, 1.0}},
      {count0, 500ms, {false, 0.5}},
      {count0, 1s, {true, 1.0}},
      {forever, 3250ms, {false, 0.75}},
  };
  for (const Case& c : cases) {
    AnimationSample s = c.animation.sample(c.elapsed);
    EXPECT_EQ(s.finished, c.expected.finished) << c.elapsed.count();
    EXPECT_NEAR(s.progress, c.expected.progress, 1e-9) << c.elapsed.count();
  }
}

TEST(Animation, ScaledByMotionSettings) {
  const Animation a{220ms, 40ms, Easing::ease_out(), Repeat::count(3), Direction::Alternate};
  MotionSettings fast;
  fast.speed = 2.0;
  EXPECT_EQ(a.scaled(fast).duration, 110ms);
  EXPECT_EQ(a.scaled(fast).delay, 20ms);
  EXPECT_EQ(a.scaled(fast).repeat, Repeat::count(3));

  MotionSettings frozen;
  frozen.speed = 0.0;
  // A speed of 0 leaves the animation as it was, whereas scale_interval lifts the speed to a small
  // minimum to avoid dividing by zero.
  EXPECT_EQ(a.scaled(frozen), a);
  EXPECT_EQ(frozen.scale_interval(1ns), Duration(1'000'000));  // speed raised to 1e-6

  MotionSettings reduced;
  reduced.reduced_motion = true;
  Animation r = a.scaled(reduced);
  EXPECT_EQ(r.duration, 0ms);
  EXPECT_EQ(r.delay, 0ms);
  EXPECT_EQ(r.repeat, Repeat::once());
  EXPECT_EQ(r.direction, Direction::Normal);
  // Reduced motion removes the time, the repeats and the direction but keeps the easing.
  EXPECT_EQ(r.easing, Easing::ease_out());
  EXPECT_EQ(reduced.scale_interval(50ms), 0ms);
}

}  // namespace
}  // namespace vantok::tui

namespace vantok::tui {
namespace {

TEST(Animation, ScalingBeyondTheDurationRangeStops) {
  MotionSettings crawl;
  crawl.speed = 1e-5;
  // 200 years still fit in a 64-bit count of nanoseconds, which ends near 292 years; dividing by
  // 1e-5 makes them 100000 times longer, and that must panic instead of wrapping round.
  const Animation long_one = Animation::of(std::chrono::hours(24 * 365 * 200), Easing::linear());
  EXPECT_THROW(long_one.scaled(crawl), vantok::Panic);
}

}  // namespace
}  // namespace vantok::tui
