/*
 * Maps data coordinates to pixels and converts doubles to integers for drawing. px and py both go
 * through norm, which, like lerp and midpoint, changes formula when a span exceeds the range of a
 * double.
 */
#include "function_plotter/plot/frame.hpp"

#include <algorithm>
#include <limits>

namespace vantok::playground::function_plotter {

// Both axes take the larger scale, in half data units per pixel. With 0..10 on each axis over 100
// × 50 pixels, the scales are 0.05 and 0.1, so x widens to -5..15 and y stays. An axis whose new
// ends are not finite is left alone.
void widen_to_equal_aspect(PlotBounds& b, double width_px, double height_px) {
  const double sx = (b.x_max / 2 - b.x_min / 2) / width_px;
  const double sy = (b.y_max / 2 - b.y_min / 2) / height_px;
  const double s = std::isnan(sx) ? sy : (std::isnan(sy) ? sx : std::max(sx, sy));
  auto widen_axis = [s](double& lo, double& hi, double pixels) {
    const double c = lo / 2 + hi / 2;
    const double a = c - pixels * s, z = c + pixels * s;
    if (std::isfinite(a) && std::isfinite(z)) {
      lo = std::min(lo, a);
      hi = std::max(hi, z);
    }
  };
  widen_axis(b.x_min, b.x_max, width_px);
  widen_axis(b.y_min, b.y_max, height_px);
}

double lerp(double a, double b, double s) {
  const double d = b - a;
  if (std::isfinite(d)) return a + d * s;
  return b * s + a * (1.0 - s);
}

// The ends must differ, or this divides by zero. Values outside them are not clamped.
double norm(double v, double lo, double hi) {
  const double d = hi - lo;
  if (std::isfinite(d)) return (v - lo) / d;
  return (v / 2 - lo / 2) / (hi / 2 - lo / 2);
}

double midpoint(double a, double b) {
  const double d = b - a;
  if (std::isfinite(d)) return a + d * 0.5;
  return 0.5 * a + 0.5 * b;
}

double PlotFrame::px(double x) const { return left + (right - left) * norm(x, x_min, x_max); }
double PlotFrame::py(double y) const { return bottom - (bottom - top) * norm(y, y_min, y_max); }

// The limits are tested first because casting an out-of-range double is undefined.
std::int32_t to_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

std::int32_t nearest_i32(double v) { return to_i32(std::round(v)); }

std::uint64_t to_u64(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  // 2^64 is the first double past the range.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

}  // namespace vantok::playground::function_plotter
