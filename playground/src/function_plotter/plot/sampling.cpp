/*
 * Samples functions and reduces the values to a range that a few extremes cannot stretch; callers
 * cut each set with robust_range and widen the result last.
 */
#include "function_plotter/plot/sampling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "function_plotter/plot/frame.hpp"

namespace vantok::playground::function_plotter {

std::vector<double> finite_samples(const CompiledFunction& f, double a, double b) {
  std::vector<double> values;
  values.reserve(kBoundsSamples + 1);
  for (std::size_t i = 0; i <= kBoundsSamples; ++i) {
    const double y = f(lerp(a, b, static_cast<double>(i) / static_cast<double>(kBoundsSamples)));
    if (std::isfinite(y)) values.push_back(y);
  }
  return values;
}

std::optional<std::pair<double, double>> robust_range(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::ranges::sort(values);
  const std::size_t n = values.size();
  const double q1 = values[(n - 1) / 4];
  const double q3 = values[3 * (n - 1) / 4];
  const double d = q3 - q1;
  if (d > 0 && std::isfinite(d)) {
    // For 0, 1, 2, 3, 100 the quartiles are 1 and 3, the fences -5 and 9, and the result is (0,
    // 9). Without spread between the quartiles, they are the range themselves.
    return std::pair{std::max(values.front(), q1 - 3 * d), std::min(values.back(), q3 + 3 * d)};
  }
  return std::pair{q1, q3};
}

std::pair<double, double> widen(double lo, double hi) {
  double m = 1;
  // Halving first keeps a huge span from overflowing. 0..10 gets 0.5 on each side, so -0.5..10.5.
  if (lo != hi) m = (0.5 * hi - 0.5 * lo) * 0.1;
  else if (lo != 0) m = 0.05 * std::fabs(lo);
  m = std::max(m, std::numeric_limits<double>::min());
  constexpr double largest = std::numeric_limits<double>::max();
  return {std::max(lo - m, -largest), std::min(hi + m, largest)};
}

}  // namespace vantok::playground::function_plotter
