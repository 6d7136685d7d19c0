/*
 * Checks how timelines of nested steps turn into start offsets, an end time and progress values.
 * Small helpers build linear steps tagged with a code and reduce a schedule to pairs of code and
 * offset, which the tables compare. Other tests sample a running timeline at chosen instants,
 * compare timelines by structure, scale them and overflow one.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "vantok/tui/timeline.hpp"

namespace vantok::tui {
namespace {

using namespace std::chrono_literals;

// Linear easing without a delay makes progress equal to elapsed time divided by duration.
Timeline step(Duration d, std::uint8_t code = 0, Repeat repeat = Repeat::once()) {
  return Timeline::step(Animation{d, 0ms, Easing::linear(), repeat}, StepEffect::code(code));
}

std::vector<std::pair<std::uint8_t, Duration>> offsets(const Timeline& t) {
  std::vector<std::pair<std::uint8_t, Duration>> out;
  // The code is dereferenced without a check, so this works only for timelines whose steps all
  // carry one. The temporary schedule lives until the loop ends because the range binds to its
  // member.
  for (const ScheduledStep& s : t.schedule(0ms).steps) out.emplace_back(*s.step->effect.plain_code(), s.offset);
  return out;
}

TEST(Timeline, Schedule) {
  using Offsets = std::vector<std::pair<std::uint8_t, Duration>>;
  struct Case {
    Timeline timeline;
    Offsets steps;
    std::optional<Duration> end;
  };
  // The end is the offset plus duration times repeats: 3 × 100 ms = 300 ms, and a count of 0 still
  // runs once. A missing end means endless. The stagger starts its last step at 100 ms and ends at
  // 200 ms; a parallel group lasts as long as its longest child.
  const Case cases[] = {
      {step(100ms, 1), {{1, 0ms}}, 100ms},
      {step(100ms, 1, Repeat::count(3)), {{1, 0ms}}, 300ms},
      {step(100ms, 1, Repeat::count(0)), {{1, 0ms}}, 100ms},
      {Timeline::sequence({}), {}, 0ms},
      {Timeline::sequence({step(100ms, 1), step(50ms, 2)}), {{1, 0ms}, {2, 100ms}}, 150ms},
      // An endless child ends the sequence: later children are not scheduled.
      {Timeline::sequence({step(100ms, 1), step(1s, 2, Repeat::infinite()), step(10ms, 3)}),
       {{1, 0ms}, {2, 100ms}},
       std::nullopt},
      {Timeline::parallel({step(100ms, 1), step(300ms, 2)}), {{1, 0ms}, {2, 0ms}}, 300ms},
      {Timeline::parallel({step(1s, 1, Repeat::infinite()), step(300ms, 2)}), {{1, 0ms}, {2, 0ms}}, std::nullopt},
      {Timeline::stagger({step(100ms, 1), step(100ms, 2), step(100ms, 3)}, 50ms),
       {{1, 0ms}, {2, 50ms}, {3, 100ms}},
       200ms},
      {Timeline::sequence({Timeline::parallel({step(10ms, 1), step(30ms, 2)}), step(5ms, 3)}),
       {{1, 0ms}, {2, 0ms}, {3, 30ms}},
       35ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offsets(c.timeline), c.steps);
    EXPECT_EQ(c.timeline.schedule(0ms).end, c.end);
  }
}

TEST(Timeline, ValuesOnlyForStartedSteps) {
  const Instant t0{};
  TimelineState stagger{t0, Timeline::stagger({step(100ms, 1), step(100ms, 2), step(100ms, 3)}, 50ms), true};
  // After 60 ms the first step is at 60/100 and the second, begun at 50 ms, at 10/100. The third
  // starts at 100 ms and is left out.
  auto v = stagger.values(t0 + 60ms);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0].progress, 0.6, 1e-9);
  EXPECT_NEAR(v[1].progress, 0.1, 1e-9);
  EXPECT_FALSE(stagger.is_finished(t0 + 199ms));
  EXPECT_TRUE(stagger.is_finished(t0 + 200ms));

  TimelineState seq{t0, Timeline::sequence({step(100ms, 1), step(1s, 2, Repeat::infinite()), step(10ms, 3)}), true};
  // At 150 ms the first step is over and stays listed with progress 1. The endless second step
  // keeps the sequence from finishing.
  auto s = seq.values(t0 + 150ms);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(s[0].finished);
  EXPECT_EQ(s[0].progress, 1.0);
  EXPECT_EQ(s[1].step.effect.plain_code(), 2);
  EXPECT_FALSE(seq.is_finished(t0 + 1000s));

  // Before the start (a clock that went back) counts as zero elapsed.
  EXPECT_EQ(stagger.values(t0 - 5ms).size(), 1u);
}

TEST(Timeline, Equality) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto bez = [](double x1) {
    return Timeline::step(Animation{100ms, 0ms, Easing::cubic_bezier(x1, 0, 1, 1)});
  };
  EXPECT_TRUE(bez(0.2).equals(bez(0.2)));
  EXPECT_FALSE(bez(0.2).equals(bez(0.3)));
  EXPECT_FALSE(bez(nan).equals(bez(nan)));
  // A sequence around a single step has the same schedule as the step, yet equality compares the
  // structure.
  EXPECT_FALSE(step(100ms).equals(Timeline::sequence({step(100ms)})));
  EXPECT_FALSE(Timeline::stagger({step(1ms)}, 5ms).equals(Timeline::stagger({step(1ms)}, 6ms)));
  EXPECT_TRUE(Timeline::parallel({step(1ms), step(2ms)}).equals(Timeline::parallel({step(1ms), step(2ms)})));
  TransitionSpec spec{Animation::of(10ms, Easing::linear()), std::nullopt, TransitionClip::Layout};
  auto with = [](TransitionSpec s) { return Timeline::step(Animation::of(1ms, Easing::linear()), StepEffect::transition(s)); };
  EXPECT_TRUE(with(spec).equals(with(spec)));
  TransitionSpec other = spec;
  other.bounds = BoundsMode::Union;
  EXPECT_FALSE(with(spec).equals(with(other)));
}

TEST(Timeline, ScaledKeepsStructure) {
  MotionSettings half;
  half.speed = 2.0;
  // Double speed halves the gap as well as the durations: the second step starts at 25 ms and
  // lasts 50 ms, so the end is 75 ms.
  Timeline t = Timeline::stagger({step(100ms, 1), step(100ms, 2)}, 50ms).scaled(half);
  EXPECT_EQ(offsets(t), (std::vector<std::pair<std::uint8_t, Duration>>{{1, 0ms}, {2, 25ms}}));
  EXPECT_EQ(t.schedule(0ms).end, 75ms);
}

TEST(Timeline, OverflowingScheduleStops) {
  // The first step still fits, ending 10 ticks below the maximum. Adding the second step's 100
  // ticks goes past it, which stops the program instead of wrapping to a negative time.
  Timeline t = Timeline::sequence({step(Duration::max() - Duration(10)), step(Duration(100))});
  EXPECT_EQ(testing::panic_message([&] { t.schedule(0ms); }), "overflow when adding durations");
}

}  // namespace
}  // namespace vantok::tui
