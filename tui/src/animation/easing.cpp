#include "vantok/tui/easing.hpp"

#include <algorithm>
#include <cmath>

namespace vantok::tui {

namespace {

// The curve from (0, 0) to (1, 1) through the two control points; the input
// progress is X, the result Y. Newton steps from s = t, bounded at eight.
double solve_bezier(const Easing::Bezier& b, double t) {
  const double x1 = std::clamp(b.x1, 0.0, 1.0);
  const double x2 = std::clamp(b.x2, 0.0, 1.0);
  auto x_of = [&](double s) {
    double u = 1 - s;
    return 3 * u * u * s * x1 + 3 * u * s * s * x2 + s * s * s;
  };
  auto dx_of = [&](double s) {
    double u = 1 - s;
    return 3 * u * u * x1 + 6 * u * s * (x2 - x1) + 3 * s * s * (1 - x2);
  };
  double s = t;
  for (int i = 0; i < 8; ++i) {
    double d = dx_of(s);
    if (std::abs(d) < 1e-6) break;
    s = std::clamp(s - (x_of(s) - t) / d, 0.0, 1.0);
  }
  double u = 1 - s;
  double y = 3 * u * u * s * b.y1 + 3 * u * s * s * b.y2 + s * s * s;
  return std::clamp(y, 0.0, 1.0);
}

}  // namespace

double Easing::apply(double x) const {
  // NaN falls to 0 like any value below the range.
  const double t = x > 0.0 ? std::min(x, 1.0) : 0.0;
  const double u = 1 - t;
  switch (kind_) {
    case Kind::Linear: return t;
    case Kind::EaseIn: return t * t;
    case Kind::EaseOut: return 1 - u * u;
    case Kind::EaseInOut: {
      if (t < 0.5) return 2 * t * t;
      double v = 2 - 2 * t;
      return 1 - v * v / 2;
    }
    case Kind::Steps: {
      double m = steps_ == 0 ? 1.0 : steps_;
      return std::ceil(t * m) / m;
    }
    case Kind::CubicBezier: return solve_bezier(bezier_, t);
  }
  return t;
}

}  // namespace vantok::tui
