/*
 * Moves a value, a style or a rectangle from what is shown now to a new target over time. The
 * three transitions share one pattern: retargeting samples the present state, makes it the new
 * start and stores target, time and animation; ticking samples again and, at the end, snaps
 * `current` to `to` and clears `active`. While inactive, sampling gives the target itself. Both
 * calls return whether the caller has something new to show or is still animating.
 */
#include "vantok/tui/transition.hpp"

#include <algorithm>
#include <cmath>

#include "vantok/tui/style_convert.hpp"

namespace vantok::tui {

namespace {

constexpr double kEpsilon = 1e-6;

bool close(double a, double b) { return std::abs(a - b) <= kEpsilon; }

bool finished_at(const Animation& a, Instant start, Instant now) {
  return a.sample(saturating_elapsed(now, start)).finished;
}

// Progress of an optional part: 1 when the part is absent.
double part_progress(const std::optional<Animation>& a, Duration elapsed) {
  return a ? a->sample(elapsed).progress : 1.0;
}

}  // namespace

// --- values ---

double ValueTransition::sample(Instant now) const {
  if (!active || close(current, to)) return to;
  AnimationSample s = animation.sample(saturating_elapsed(now, start));
  return s.finished ? to : from + s.progress * (to - from);
}

// Asking again for the same target keeps the start time and the old animation, so a call on each
// frame does not restart the movement; `a` is then ignored.
bool ValueTransition::retarget(double target, const Animation& a, Instant now) {
  const double u = std::abs(current - to);
  const bool same = close(target, to);
  double h;
  if (active) {
    h = sample(now);
    current = h;
    if (same) {
      if (finished_at(animation, start, now) || close(h, to)) {
        current = to;
        active = false;
      }
      return true;
    }
  } else {
    current = to;
    // Reports a gap that was still visible before `current` was snapped to the target.
    if (same) return u > kEpsilon;
    h = to;
  }
  // Starting from the value shown now avoids a jump: a linear move from 0 to 10 redirected halfway
  // to 20 continues from 5.
  from = h;
  to = target;
  start = now;
  animation = a;
  if (close(h, target)) {
    active = false;
    current = target;
  } else if (a.duration != Duration::zero()) {
    active = true;
  } else {
    // With no duration but a delay, the transition stays active so that the old value holds until
    // the delay is over and then switches to the target.
    active = a.delay != Duration::zero();
    if (!active) current = target;
  }
  return true;
}

bool ValueTransition::tick(Instant now) {
  if (!active) return false;
  const double old = current;
  current = sample(now);
  if (finished_at(animation, start, now) || close(current, to)) {
    current = to;
    active = false;
    // The last tick reports a change only if the value moved by more than the tolerance.
    return !close(old, to);
  }
  return true;
}

// --- styles ---

ThemeStyle StyleTransition::sample(Instant now) const {
  // Only the two colours are blended. If they already match the target, the remaining style
  // differences take effect at once, without waiting for the animation.
  if (active && (current.fg != to.fg || current.bg != to.bg)) {
    AnimationSample s = animation.sample(saturating_elapsed(now, start));
    return s.finished ? to : lerp_style(from, to, s.progress);
  }
  return to;
}

bool StyleTransition::retarget(const ThemeStyle& target, const Animation& a, Instant now) {
  const ThemeStyle old = current;
  current = sample(now);
  const bool same = target == to;
  if (same && active) {
    if (finished_at(animation, start, now) || current == to) {
      current = to;
      active = false;
    }
    return true;
  }
  if (same) return old != current;
  from = current;
  to = target;
  start = now;
  animation = a;
  if (from == target) {
    active = false;
    current = target;
  } else if (a.duration != Duration::zero() || a.delay != Duration::zero()) {
    active = true;
  } else {
    active = false;
    current = target;
  }
  return true;
}

bool StyleTransition::tick(Instant now) {
  if (!active) return false;
  const ThemeStyle old = current;
  current = sample(now);
  if (!finished_at(animation, start, now) && current != to) return true;
  current = to;
  active = false;
  return old != to;
}

// --- rectangles ---

render::Rect RectF::to_rect() const {
  auto cell = [](double v) {
    // Rounds to the nearest cell and clamps before the cast, since converting an out-of-range
    // double is undefined: -3.2 gives 0 and 2.5 gives 3.
    return static_cast<std::uint16_t>(std::clamp(std::round(v), 0.0, 65535.0));
  };
  return {cell(x), cell(y), cell(width), cell(height)};
}

bool RectF::close_to(const RectF& o) const {
  return close(x, o.x) && close(y, o.y) && close(width, o.width) && close(height, o.height);
}

RectF RectTransition::sample(Instant now) const {
  if (!active || current == to) return to;
  const Duration e = saturating_elapsed(now, start);
  // The first part drives the position and the second the size. An absent part has progress 1, so
  // with only a position animation the new size applies from the first sample.
  const double pp = part_progress(spec.first, e);
  const double sp = part_progress(spec.second, e);
  return {from.x + pp * (to.x - from.x), from.y + pp * (to.y - from.y), from.width + sp * (to.width - from.width),
          from.height + sp * (to.height - from.height)};
}

// An absent part counts as finished, so the transition waits only for the parts it has.
bool RectTransition::parts_finished(Instant now) const {
  return (!spec.first || finished_at(*spec.first, start, now)) &&
         (!spec.second || finished_at(*spec.second, start, now));
}

bool RectTransition::retarget(const render::Rect& target, const TransitionSpec& new_spec, Instant now) {
  const RectF old = current;
  current = sample(now);
  const RectF t = RectF::of(target);
  if (t.close_to(to)) {
    if (!active) return !old.close_to(current);
    if (parts_finished(now) || current.close_to(to)) {
      current = to;
      active = false;
    }
    return true;
  }
  from = current;
  to = t;
  start = now;
  spec = new_spec;
  if (current.close_to(t)) {
    active = false;
    // One part is enough to start; with neither, the rectangle goes straight to its target.
    current = t;
  } else if (spec.first || spec.second) {
    active = true;
  } else {
    active = false;
    current = t;
  }
  return true;
}

bool RectTransition::tick(Instant now) {
  if (!active) return false;
  const RectF old = current;
  current = sample(now);
  if (!parts_finished(now) && !current.close_to(to)) return true;
  current = to;
  active = false;
  return !old.close_to(to);
}

}  // namespace vantok::tui
