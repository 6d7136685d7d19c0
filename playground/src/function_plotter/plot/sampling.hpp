#pragma once
// Outlier-resistant value ranges, so poles and spikes do not flatten the
// rest of a picture, and the margin added around them.

#include <optional>
#include <utility>
#include <vector>

#include "function_plotter/plot/expression.hpp"

namespace vantok::playground::function_plotter {

inline constexpr std::size_t kBoundsSamples = 1024;  // intervals sampled per curve

// The finite values of f at 1025 points evenly spread from a to b.
std::vector<double> finite_samples(const CompiledFunction& f, double a, double b);
// (lo, hi) between the quartile fences at 3 × the interquartile range,
// clamped to the data; absent for no values.
std::optional<std::pair<double, double>> robust_range(std::vector<double> values);
// The range with a 10 % margin (or 5 % of the value, or 1, when it is a point).
std::pair<double, double> widen(double lo, double hi);

}  // namespace vantok::playground::function_plotter
