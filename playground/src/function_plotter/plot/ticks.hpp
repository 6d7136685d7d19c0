#pragma once
// Axis ticks: round step sizes and the label text of each tick.

#include <cstdint>
#include <string>
#include <vector>

namespace vantok::playground::function_plotter {

struct TickSet {
  std::vector<double> values;  // ascending
  double step = 0;
};

// (k + c)·step for k = first..last, kept when finite and within [min, max].
std::vector<double> tick_values(double min, double max, double c, double step, std::uint64_t first_k,
                                std::uint64_t last_k);
// About `count` intervals of a 1, 2 or 5 step between min and max.
TickSet nice_ticks(double min, double max, std::uint64_t count);
// As many digits as the step needs; exponent form ("2.0e5", "5e-4") for
// values of 100000 or more and below 0.001.
std::string format_tick_label(double value, double step);

}  // namespace vantok::playground::function_plotter
