/*
 * Computes the data window a picture should show for a requested x-range. A 3D plot takes it from
 * its scene box alone, a plot of functions keeps the x-range and fits y, and a plot with a
 * parametric curve fits both axes. Each curve's values are first cut by robust_range, then united
 * in an Extent, then widened, so one curve's spikes do not distort the share of another.
 */
#include <algorithm>
#include <cmath>

#include "function_plotter/plot/plot.hpp"
#include "function_plotter/plot/sampling.hpp"

namespace vantok::playground::function_plotter {
namespace {

// Contains the renderer's projection of the scene at every angle about z.
PlotBounds spatial_bounds(const SpatialScene& scene) {
  const Point3& lo = scene.min;
  const Point3& hi = scene.max;
  // The farthest any corner of the box can lie from the z axis, so turning the scene cannot leave
  // -r..r. With x in -3..1 and y in 0..4 this is hypot(3, 4) = 5.
  const double r = std::hypot(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y)));
  auto margin = [](double a, double b) { return std::max(0.08 * (b - a), 0.05); };
  const double mx = margin(-r, r);
  const double u = lo.z * 0.816496580927726 - r / 1.7320508075688772;
  const double w = hi.z * 0.816496580927726 + r / 1.7320508075688772;
  const double y_lo = std::min(u, w), y_hi = std::max(u, w);
  const double my = margin(y_lo, y_hi);
  return {-r - mx, r + mx, y_lo - my, y_hi + my};
}

struct Extent {
  double lo = 0;
  double hi = 0;
  bool present = false;
  void include(double a, double b) {
    // The first range replaces the zero defaults, which would otherwise pull 0 into the result.
    lo = present ? std::min(lo, a) : a;
    hi = present ? std::max(hi, b) : b;
    present = true;
  }
};

PlotBounds parametric_bounds(const Plot& plot, double a, double b) {
  Extent xs, ys;
  for (const Curve& curve : plot.curves()) {
    std::vector<double> cx, cy;
    for (std::size_t i = 0; i <= kBoundsSamples; ++i) {
      const double s = static_cast<double>(i) / static_cast<double>(kBoundsSamples);
      Point2 p;
      if (const auto* c = std::get_if<ParametricCurve>(&curve)) {
        p = (*c)(lerp(c->t_min(), c->t_max(), s));
      } else {
        p.x = lerp(a, b, s);
        p.y = plot.function_of(std::get<FunctionCurve>(curve))(p.x);
      }
      // One bad coordinate drops the whole point, since it has no place in the picture.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      cx.push_back(p.x);
      cy.push_back(p.y);
    }
    if (auto r = robust_range(std::move(cx))) xs.include(r->first, r->second);
    if (auto r = robust_range(std::move(cy))) ys.include(r->first, r->second);
  }
  PlotBounds bounds{-1, 1, -1, 1};
  if (xs.present) std::tie(bounds.x_min, bounds.x_max) = widen(xs.lo, xs.hi);
  if (!plot.functions().empty()) {
    // The window grows to cover the requested range but does not shrink to it: a fit of -1.1..1.1
    // with a = -5 and b = 0.5 becomes -5..1.1.
    if (!std::isnan(a)) bounds.x_min = std::min(bounds.x_min, a);
    if (!std::isnan(b)) bounds.x_max = std::max(bounds.x_max, b);
  }
  if (ys.present) std::tie(bounds.y_min, bounds.y_max) = widen(ys.lo, ys.hi);
  return bounds;
}

PlotBounds function_bounds(const Plot& plot, double a, double b) {
  Extent ys;
  for (const CompiledFunction& f : plot.functions()) {
    if (auto r = robust_range(finite_samples(f, a, b))) ys.include(r->first, r->second);
  }
  if (!ys.present) return {a, b, -1, 1};
  const auto [lo, hi] = widen(ys.lo, ys.hi);
  return {a, b, lo, hi};
}

}  // namespace

PlotBounds Plot::bounds(double x_min, double x_max) const {
  if (scene_) return spatial_bounds(*scene_);
  if (!has_parametric_curve()) return function_bounds(*this, x_min, x_max);
  // The widened window no longer tells which x-range was asked for, so the memo keeps both for
  // Plot::render.
  const PlotBounds bounds = parametric_bounds(*this, x_min, x_max);
  *bounds_memo_.borrow_mut() = BoundsMemo{bounds, x_min, x_max};
  return bounds;
}

}  // namespace vantok::playground::function_plotter
