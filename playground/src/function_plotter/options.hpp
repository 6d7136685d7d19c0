#pragma once
// The plotter's own command line, read by a small hand-written parser.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantok/render/terminal_probe.hpp"

namespace vantok::playground::function_plotter {

struct PlotterOptions {
  std::vector<std::string> expressions;
  std::optional<std::string> initial_expression;  // the last --expr
  std::optional<std::pair<double, double>> x_range;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cell_pixels;
  std::optional<render::RasterBackend> backend;
  bool grid = false;
  bool headless = false;
  bool help = false;
};

// The first bad argument ends parsing with its message.
std::expected<PlotterOptions, std::string> parse_plotter_options(const std::vector<std::string>& args);

}  // namespace vantok::playground::function_plotter
