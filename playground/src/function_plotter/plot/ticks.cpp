/*
 * Chooses round tick steps for an axis, lists the ticks inside its range and writes their labels.
 * The label code takes its digit count from the step, so it needs the step returned with the
 * values.
 */
#include "function_plotter/plot/ticks.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "function_plotter/plot/frame.hpp"

namespace vantok::playground::function_plotter {
namespace {

// fmt writes "2.0e+05"; labels have no "+" and no leading exponent zeros.
std::string exponent_form(double value, int digits) {
  // "5e-04" becomes "5e-4": the sign is copied only when negative, and zero skipping stops before
  // the last digit, so "e+00" still yields "e0".
  const std::string text = fmt::format("{:.{}e}", value, digits);
  const std::size_t e = text.find('e');
  std::string out = text.substr(0, e + 1);
  std::size_t pos = e + 1;
  if (text[pos] == '-') out += '-';
  if (text[pos] == '-' || text[pos] == '+') ++pos;
  while (pos + 1 < text.size() && text[pos] == '0') ++pos;
  out += text.substr(pos);
  return out;
}

}  // namespace

std::vector<double> tick_values(double min, double max, double c, double step, std::uint64_t first_k,
                                std::uint64_t last_k) {
  std::vector<double> values;
  for (std::uint64_t k = first_k; k <= last_k; ++k) {
    // Multiplying afresh for each k keeps rounding errors from adding up along the axis.
    const double v = (static_cast<double>(k) + c) * step;
    if (std::isfinite(v) && min <= v && v <= max) values.push_back(v);
  }
  return values;
}

TickSet nice_ticks(double min, double max, std::uint64_t count) {
  const double n = static_cast<double>(count);
  // Dividing before subtracting avoids overflow on huge ranges. For 0 to 7 with count 5 the span
  // is 1.4, the magnitude 1 and the step 2, giving ticks 0, 2, 4, 6.
  const double span = max / n - min / n;
  const double magnitude = std::pow(10.0, std::floor(std::log10(span)));
  const double r = span / magnitude;
  double nice = 10;
  if (r <= 1) nice = 1;
  else if (r <= 2) nice = 2;
  else if (r <= 5) nice = 5;
  const double step = magnitude * nice;
  // An empty range makes the step 0. Such cases fall back to evenly spaced values, both ends
  // included.
  if (!std::isfinite(step) || !(step > 0) || !std::isfinite(min / step)) {
    TickSet ticks{{}, span};
    for (std::uint64_t i = 0; i <= count; ++i) ticks.values.push_back(lerp(min, max, static_cast<double>(i) / n));
    return ticks;
  }
  return {tick_values(min, max, std::ceil(min / step), step, 0, count + 1), step};
}

std::string format_tick_label(double value, double step) {
  if (value == 0) return "0";
  const double e_step = std::floor(std::log10(std::fabs(step)));
  const double magnitude = std::fabs(value);
  if (magnitude >= 100000 || magnitude < 0.001) {
    // 200000 with step 50000 needs 5 − 4 = 1 digit: "2.0e5".
    const double p = std::clamp(std::floor(std::log10(magnitude)) - e_step, 0.0, 15.0);
    return exponent_form(value, to_i32(p));
  }
  const std::uint64_t d = to_u64(std::max(-e_step, 0.0));
  // Whole numbers leave here, as stripping zeros below would turn 10 into 1.
  if (d == 0) return fmt::format("{}", value);
  std::string text = fmt::format("{:.{}f}", value, static_cast<int>(std::min<std::uint64_t>(d, 16)));
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace vantok::playground::function_plotter
