/*
 * Turns elapsed time into eased progress and adapts animations to motion settings. Sampling
 * subtracts the delay, divides by the length of one cycle, folds the result into the current
 * cycle, flips it for reversed cycles and applies the easing last. Motion speed is worked into
 * durations and delays beforehand, so sampling knows nothing of it.
 */
#include "vantok/tui/animation.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vantok/render/panic.hpp"

namespace vantok::tui {

namespace {

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

std::uint64_t whole_cycles(double p) {
  double f = std::floor(p);
  if (!(f > 0)) return 0;
  // As a double this limit is 2^64, so larger values and infinity saturate here instead of
  // overflowing the cast below.
  if (f >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(f);
}

// A duration scaled by a factor, in whole nanoseconds. A result beyond the
// representable range is a programming error (no speed the program uses
// comes near it).
Duration times(Duration d, double factor) {
  const double ns = static_cast<double>(d.count()) * factor;
  if (!(std::abs(ns) < 9.2e18)) panic("overflow when scaling a duration");
  return Duration(static_cast<Duration::rep>(ns));
}

}  // namespace

AnimationSample Animation::sample(Duration elapsed) const {
  if (elapsed < delay) return {false, easing.apply(0.0)};
  // Must come before the division below, which would otherwise divide by zero.
  if (duration == Duration::zero()) return {true, 1.0};
  double p = seconds(elapsed - delay) / seconds(duration);
  const std::uint64_t cycle = whole_cycles(p);
  switch (repeat.kind()) {
    case Repeat::Kind::Once:
      if (p >= 1.0) return {true, 1.0};
      break;
    case Repeat::Kind::Times:
      if (p >= repeat.cycles()) return {true, 1.0};
      p -= std::trunc(p);
      break;
    case Repeat::Kind::Infinite:
      p -= std::trunc(p);
      break;
  }
  // With Alternate, p = 1.25 is cycle 1 with fraction 0.25, so it turns into 0.75 before easing.
  if (direction == Direction::Reverse || (direction == Direction::Alternate && cycle % 2 == 1)) p = 1.0 - p;
  return {false, easing.apply(p)};
}

Animation Animation::scaled(const MotionSettings& settings) const {
  Animation a = *this;
  if (settings.jumps()) {
    a.duration = Duration::zero();
    a.delay = Duration::zero();
    a.repeat = Repeat::once();
    a.direction = Direction::Normal;
  } else if (settings.speed > 1e-6) {
    a.duration = times(duration, 1.0 / settings.speed);
    a.delay = times(delay, 1.0 / settings.speed);
  }
  return a;
}

Duration MotionSettings::scale_interval(Duration interval) const {
  if (jumps()) return Duration::zero();
  return times(interval, 1.0 / std::max(speed, 1e-6));
}

}  // namespace vantok::tui
