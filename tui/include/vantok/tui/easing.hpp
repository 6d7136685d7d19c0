#pragma once
// Easing curves: map the progress of one animation cycle onto an eased
// progress, both in [0, 1].

#include <cstdint>

namespace vantok::tui {

class Easing {
 public:
  enum class Kind : std::uint16_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, CubicBezier = 4, Steps = 5 };
  struct Bezier {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  };

  constexpr Easing() = default;
  static constexpr Easing linear() { return Easing(Kind::Linear); }
  static constexpr Easing ease_in() { return Easing(Kind::EaseIn); }
  static constexpr Easing ease_out() { return Easing(Kind::EaseOut); }
  static constexpr Easing ease_in_out() { return Easing(Kind::EaseInOut); }
  static constexpr Easing cubic_bezier(double x1, double y1, double x2, double y2) {
    Easing e(Kind::CubicBezier);
    e.bezier_ = {x1, y1, x2, y2};
    return e;
  }
  static constexpr Easing steps(std::uint16_t n) {
    Easing e(Kind::Steps);
    e.steps_ = n;
    return e;
  }

  constexpr Kind kind() const { return kind_; }

  // The eased progress of `x` (clamped to [0, 1] first).
  double apply(double x) const;

  // Same curve: equal tags and payloads; Bézier parameters compare as
  // doubles, so a NaN is never equal.
  friend constexpr bool operator==(const Easing& a, const Easing& b) {
    if (a.kind_ != b.kind_) return false;
    if (a.kind_ == Kind::CubicBezier) {
      return a.bezier_.x1 == b.bezier_.x1 && a.bezier_.y1 == b.bezier_.y1 && a.bezier_.x2 == b.bezier_.x2 &&
             a.bezier_.y2 == b.bezier_.y2;
    }
    if (a.kind_ == Kind::Steps) return a.steps_ == b.steps_;
    return true;
  }

 private:
  constexpr explicit Easing(Kind kind) : kind_(kind) {}
  Kind kind_ = Kind::Linear;
  Bezier bezier_{};
  std::uint16_t steps_ = 0;
};

}  // namespace vantok::tui
