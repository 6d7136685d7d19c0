#pragma once
// One panel of a grid: a shared plot with its bounds for the grid's x-range.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "function_plotter/plot/plot.hpp"

namespace vantok::playground::function_plotter {

inline constexpr std::size_t kMaxExpressionBytes = 4096;

struct GridPanel {
  std::shared_ptr<const Plot> plot;
  PlotBounds bounds;
};

// Errors carry "Panel {number}: " in front; `number` counts from 1.
std::expected<GridPanel, std::string> parse_panel(std::string_view text, std::size_t number, double x_min,
                                                  double x_max);

}  // namespace vantok::playground::function_plotter
