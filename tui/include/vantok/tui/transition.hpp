#pragma once
// Transitions: one property of one widget (a number, a theme style, a
// rectangle) moving toward a target, re-targeted whenever the target
// changes. A new transition stands at its target; only later targets animate.

#include <array>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/animation.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/time.hpp"
#include "vantok/tui/transition_spec.hpp"

namespace vantok::tui {

struct ValueTransition {
  Instant start;
  Animation animation;  // already scaled
  double current = 0;
  double from = 0;
  double to = 0;
  bool active = false;

  static ValueTransition at(double target, Animation animation, Instant now) {
    return {now, animation, target, target, target, false};
  }
  double sample(Instant now) const;
  // True when the transition was (re)started or had to move.
  bool retarget(double target, const Animation& animation, Instant now);
  // True while it runs or when this tick landed it.
  bool tick(Instant now);
};

struct StyleTransition {
  Instant start;
  Animation animation;
  bool active = false;
  ThemeStyle current;
  ThemeStyle from;
  ThemeStyle to;

  static StyleTransition at(const ThemeStyle& target, Animation animation, Instant now) {
    return {now, animation, false, target, target, target};
  }
  ThemeStyle sample(Instant now) const;
  bool retarget(const ThemeStyle& target, const Animation& animation, Instant now);
  bool tick(Instant now);
};

// x, y, width, height as doubles.
struct RectF {
  double x = 0, y = 0, width = 0, height = 0;

  static RectF of(const render::Rect& r) { return {double(r.x), double(r.y), double(r.width), double(r.height)}; }
  // Each component rounded half away from zero and clamped to 0…65535.
  render::Rect to_rect() const;
  // Every component within 1e-6.
  bool close_to(const RectF& o) const;
  friend bool operator==(const RectF&, const RectF&) = default;
};

struct RectTransition {
  Instant start;
  TransitionSpec spec;  // both animations already scaled
  RectF current;
  RectF from;
  RectF to;
  bool active = false;

  static RectTransition at(const render::Rect& target, TransitionSpec spec, Instant now) {
    RectF t = RectF::of(target);
    return {now, std::move(spec), t, t, t, false};
  }
  RectF sample(Instant now) const;
  bool retarget(const render::Rect& target, const TransitionSpec& spec, Instant now);
  bool tick(Instant now);

 private:
  // Position and size parts finished (absent parts count as finished).
  bool parts_finished(Instant now) const;
};

}  // namespace vantok::tui
