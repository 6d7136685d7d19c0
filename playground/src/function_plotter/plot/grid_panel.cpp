/*
 * Builds a grid panel from its expression text, checking the length before parsing and prefixing
 * errors with the panel number.
 */
#include "function_plotter/plot/grid_panel.hpp"

#include <fmt/format.h>

namespace vantok::playground::function_plotter {

std::expected<GridPanel, std::string> parse_panel(std::string_view text, std::size_t number, double x_min,
                                                  double x_max) {
  if (text.size() > kMaxExpressionBytes) {
    return std::unexpected(fmt::format("Panel {}: Expression exceeds {} bytes", number, kMaxExpressionBytes));
  }
  auto plot = Plot::parse(text);
  if (!plot) return std::unexpected(fmt::format("Panel {}: {}", number, plot.error()));
  // Computed before the return moves the plot out of `plot`.
  const PlotBounds bounds = (*plot)->bounds(x_min, x_max);
  return GridPanel{std::move(*plot), bounds};
}

}  // namespace vantok::playground::function_plotter
