/*
 * Pins the timing of the value, style and rectangle transitions by feeding them fixed instants, so
 * no test waits on a real clock. A test settles a transition with `at`, points it elsewhere with
 * `retarget`, then asks for later moments through `tick`, which updates `current`, or `sample`,
 * which returns the value for that instant. The tick that lands still returns true, so the final
 * value gets shown; the one after it returns false.
 */
#include <gtest/gtest.h>

#include "vantok/tui/transition.hpp"

namespace vantok::tui {
namespace {

using namespace std::chrono_literals;

const Instant kT0{};
const Animation kEaseOut = Animation::of(120ms, Easing::ease_out());

TEST(ValueTransition, RetargetMidFlightStartsFromTheValueShown) {
  ValueTransition v = ValueTransition::at(0.0, kEaseOut, kT0);
  EXPECT_TRUE(v.retarget(1.0, kEaseOut, kT0));
  EXPECT_TRUE(v.active);
  EXPECT_TRUE(v.tick(kT0 + 60ms));
  EXPECT_NEAR(v.current, 0.75, 1e-9);  // 1 − 0.5²
  EXPECT_TRUE(v.retarget(0.0, kEaseOut, kT0 + 60ms));
  EXPECT_NEAR(v.from, 0.75, 1e-9);
  EXPECT_EQ(v.start, kT0 + 60ms);
  // The new run goes from 0.75 to 0 over a fresh 120 ms. Halfway through, the ease-out has covered
  // three quarters of that, which leaves 0.1875.
  EXPECT_NEAR(v.sample(kT0 + 120ms), 0.75 * 0.25, 1e-9);
  EXPECT_TRUE(v.tick(kT0 + 180ms));  // lands
  EXPECT_FALSE(v.active);
  EXPECT_EQ(v.current, 0.0);
  EXPECT_FALSE(v.tick(kT0 + 200ms));
}

TEST(ValueTransition, SameTargetWhileRunningDoesNotRestart) {
  ValueTransition v = ValueTransition::at(0.0, kEaseOut, kT0);
  v.retarget(1.0, kEaseOut, kT0);
  EXPECT_TRUE(v.retarget(1.0, kEaseOut, kT0 + 30ms));
  // The start stays put, so asking for the same target again and again does not postpone the
  // landing.
  EXPECT_EQ(v.start, kT0);
  EXPECT_EQ(v.from, 0.0);
  EXPECT_TRUE(v.retarget(1.0, kEaseOut, kT0 + 200ms));  // finished now: lands
  EXPECT_FALSE(v.active);
  EXPECT_FALSE(v.retarget(1.0, kEaseOut, kT0 + 300ms));
}

TEST(ValueTransition, ZeroDurationJumpsUnlessDelayed) {
  ValueTransition jump = ValueTransition::at(0.0, {}, kT0);
  EXPECT_TRUE(jump.retarget(5.0, Animation{}, kT0));
  EXPECT_FALSE(jump.active);
  EXPECT_EQ(jump.current, 5.0);

  ValueTransition delayed = ValueTransition::at(0.0, {}, kT0);
  const Animation wait{0ms, 50ms, Easing::linear()};
  // With a zero duration the delay alone keeps the run alive: the value holds 0 at 10 ms and jumps
  // to 5 at 50 ms.
  EXPECT_TRUE(delayed.retarget(5.0, wait, kT0));
  EXPECT_TRUE(delayed.active);
  EXPECT_TRUE(delayed.tick(kT0 + 10ms));
  EXPECT_EQ(delayed.current, 0.0);  // still at `from` during the delay
  EXPECT_TRUE(delayed.tick(kT0 + 50ms));
  EXPECT_EQ(delayed.current, 5.0);
  EXPECT_FALSE(delayed.active);
}

TEST(StyleTransition, BlendsColoursAndLandsWithTheTargetModifiers) {
  const ThemeStyle black{TuiColor::rgb(0, 0, 0), std::nullopt, 0};
  const ThemeStyle white{TuiColor::rgb(255, 255, 255), std::nullopt, ThemeStyle::BOLD};
  const Animation linear = Animation::of(100ms, Easing::linear());
  StyleTransition s = StyleTransition::at(black, linear, kT0);
  EXPECT_TRUE(s.retarget(white, linear, kT0));
  EXPECT_TRUE(s.tick(kT0 + 50ms));
  // Halfway is 127.5 per channel, which rounds to 128.
  EXPECT_EQ(s.current.fg, TuiColor::rgb(128, 128, 128));
  EXPECT_EQ(s.current.modifiers, ThemeStyle::BOLD);  // switches at 0.5
  EXPECT_TRUE(s.tick(kT0 + 100ms));
  EXPECT_EQ(s.current, white);
  EXPECT_FALSE(s.active);

  // Same colours, other modifiers: shown at once.
  ThemeStyle bold_black = black;
  bold_black.modifiers = ThemeStyle::BOLD;
  StyleTransition m = StyleTransition::at(black, linear, kT0);
  EXPECT_TRUE(m.retarget(bold_black, linear, kT0));
  EXPECT_EQ(m.sample(kT0 + 1ms), bold_black);
}

TEST(RectTransition, PositionGlidesWhileSizeJumps) {
  TransitionSpec spec{Animation::of(100ms, Easing::linear()), std::nullopt};
  RectTransition r = RectTransition::at({0, 0, 10, 1}, spec, kT0);
  EXPECT_TRUE(r.retarget({20, 0, 4, 3}, spec, kT0));
  // Only the first half of the spec holds an animation, so x is at 10 while width and height
  // already have their targets.
  RectF mid = r.sample(kT0 + 50ms);
  EXPECT_NEAR(mid.x, 10, 1e-9);
  EXPECT_NEAR(mid.width, 4, 1e-9);
  EXPECT_NEAR(mid.height, 3, 1e-9);
  EXPECT_TRUE(r.tick(kT0 + 100ms));
  EXPECT_EQ(r.current.to_rect(), (render::Rect{20, 0, 4, 3}));
  EXPECT_FALSE(r.active);
}

TEST(RectTransition, WithoutAnimationsItJumps) {
  RectTransition r = RectTransition::at({0, 0, 10, 1}, {}, kT0);
  EXPECT_TRUE(r.retarget({5, 5, 2, 2}, {}, kT0));
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.current.to_rect(), (render::Rect{5, 5, 2, 2}));
}

TEST(RectF, RoundsHalfAwayAndClamps) {
  // 2.5 becomes 3, −3 is raised to 0, 70000 is cut to 65535 and 0.49 rounds down to 0.
  EXPECT_EQ((RectF{2.5, -3, 70000, 0.49}.to_rect()), (render::Rect{3, 0, 65535, 0}));
}

}  // namespace
}  // namespace vantok::tui
