#pragma once
// Adaptive curve tracing: an interval between two evaluated points is halved
// until each piece is short and straight to within half a pixel, then
// stroked. Pieces that stay steep or non-finite down to depth 10, or that run
// out of the interval's evaluation budget, are left as gaps, so poles and
// jumps never become vertical strokes.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "function_plotter/plot/coverage.hpp"
#include "function_plotter/plot/frame.hpp"

namespace vantok::playground::function_plotter {

inline constexpr std::uint32_t kTraceBudget = 128;  // evaluations per initial interval
inline constexpr std::uint32_t kTraceDepth = 10;

// A curve parameter and its pixel position (either coordinate may be non-finite).
struct TracePoint {
  double p = 0;
  double px = 0;
  double py = 0;
  bool finite() const { return std::isfinite(px) && std::isfinite(py); }
};

// Spends one evaluation of the budget; false when it is used up.
inline bool spend(std::uint32_t& budget) {
  if (budget == 0) return false;
  --budget;
  return true;
}

// `point_of` maps the parameter to a data point (x, y).
template <class PointOf>
void trace_points(const PointOf& point_of, CoverageLayer& layer, const PlotFrame& frame, const TracePoint& a,
                  const TracePoint& b, std::uint32_t depth, std::uint32_t& budget) {
  if (!spend(budget)) return;
  const double pm = midpoint(a.p, b.p);
  const auto q = point_of(pm);
  const TracePoint m{pm, frame.px(q.x), frame.py(q.y)};
  const bool fa = a.finite(), fm = m.finite(), fb = b.finite();
  if (fa && fm && fb) {
    const bool short_chord = std::max(std::fabs(a.px - b.px), std::fabs(a.py - b.py)) <= 24;
    const bool straight =
        std::max(std::fabs(m.px - (0.5 * a.px + 0.5 * b.px)), std::fabs(m.py - (0.5 * a.py + 0.5 * b.py))) <= 0.5;
    if (short_chord && straight) {
      clip_and_stroke(layer, a.px, a.py, m.px, m.py, frame);
      clip_and_stroke(layer, m.px, m.py, b.px, b.py, frame);
      return;
    }
  }
  if (!fa && !fm && !fb) return;
  if (depth >= kTraceDepth) return;
  if (a.p < pm && pm < b.p) {
    trace_points(point_of, layer, frame, a, m, depth + 1, budget);
    trace_points(point_of, layer, frame, m, b, depth + 1, budget);
  }
}

// A parametric curve: `curve` maps t to a point with members x and y.
template <class ParametricFn>
void trace_parametric(const ParametricFn& curve, CoverageLayer& layer, const PlotFrame& frame, const TracePoint& a,
                      const TracePoint& b, std::uint32_t depth, std::uint32_t& budget) {
  trace_points(curve, layer, frame, a, b, depth, budget);
}

// y = f(x) traced in x, for plots that also hold parametric curves.
template <class Function>
void trace_function(const Function& f, CoverageLayer& layer, const PlotFrame& frame, const TracePoint& a,
                    const TracePoint& b, std::uint32_t depth, std::uint32_t& budget) {
  struct XY {
    double x, y;
  };
  trace_points([&f](double x) { return XY{x, f(x)}; }, layer, frame, a, b, depth, budget);
}

// y = f(x) traced between pixel columns (p and px are the column).
template <class Function>
void trace_columns(const Function& f, CoverageLayer& layer, const PlotFrame& frame, const TracePoint& a,
                   const TracePoint& b, std::uint32_t depth, std::uint32_t& budget) {
  if (!spend(budget)) return;
  const double pxm = (b.px + a.px) * 0.5;
  const double s = (pxm - frame.left) / std::max(frame.right - frame.left, 1.0);
  const TracePoint m{pxm, pxm, frame.py(f(lerp(frame.x_min, frame.x_max, s)))};
  const bool fa = std::isfinite(a.py), fm = std::isfinite(m.py), fb = std::isfinite(b.py);
  if (fa && fm && fb) {
    if ((frame.top > a.py && frame.top > m.py && frame.top > b.py) ||
        (a.py > frame.bottom && m.py > frame.bottom && b.py > frame.bottom)) {
      return;
    }
    if (std::fabs(m.py - (0.5 * a.py + 0.5 * b.py)) <= 0.5 && std::fabs(a.py - b.py) <= 24) {
      clip_and_stroke(layer, a.px, a.py, m.px, m.py, frame);
      clip_and_stroke(layer, m.px, m.py, b.px, b.py, frame);
      return;
    }
    if (depth >= kTraceDepth) return;
  } else {
    if (depth >= kTraceDepth) return;
    if (!fa && !fm && !fb) return;
  }
  trace_columns(f, layer, frame, a, m, depth + 1, budget);
  trace_columns(f, layer, frame, m, b, depth + 1, budget);
}

}  // namespace vantok::playground::function_plotter
