// The plotter's command line on any arguments (NUL separates them): every
// message is clean text, the options read are within their rules, and
// options written back as arguments read back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "function_plotter/options.hpp"
#include "function_plotter/plot/grid_panel.hpp"
#include "fuzz_args.hpp"
#include "fuzz_check.hpp"
#include "message_check.hpp"

namespace {

using vantok::playground::function_plotter::PlotterOptions;
using vantok::render::RasterBackend;

// The inverse of parse_plotter_options for the fields compared at the end. A new option has to be
// written here and compared there, or the round trip does not cover it. The initial expression is
// not written, since it follows from the last --expr.
std::vector<std::string> as_arguments(const PlotterOptions& o) {
  std::vector<std::string> args;
  if (o.help) args.emplace_back("--help");
  if (o.grid) args.emplace_back("--grid");
  if (o.headless) args.emplace_back("--headless");
  for (const std::string& e : o.expressions) {
    args.emplace_back("--expr");
    args.push_back(e);
  }
  if (o.x_range) {
    args.emplace_back("--x-range");
    // The default format gives the shortest text that reads back to the same double, which the
    // exact comparison of ranges needs. The range takes two arguments, the cell size a single one
    // such as 8x16.
    args.push_back(fmt::format("{}", o.x_range->first));
    args.push_back(fmt::format("{}", o.x_range->second));
  }
  if (o.cell_pixels) {
    args.emplace_back("--cell-pixels");
    args.push_back(fmt::format("{}x{}", o.cell_pixels->first, o.cell_pixels->second));
  }
  if (o.backend) {
    args.emplace_back("--backend");
    args.emplace_back(*o.backend == RasterBackend::Kitty   ? "kitty"
                      : *o.backend == RasterBackend::Sixel ? "sixel"
                                                           : "auto");
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = fuzz_args(data, size);
  using namespace vantok::playground::function_plotter;
  const auto options = parse_plotter_options(args);
  if (!options) {
    check_message(options.error());
    return 0;
  }
  const PlotterOptions& o = *options;
  for (const std::string& e : o.expressions) FUZZ_CHECK(e.size() <= kMaxExpressionBytes);
  // Set exactly when there is an expression, which also makes back() valid in the next check. For
  // --expr a --expr b it is b.
  FUZZ_CHECK(o.initial_expression.has_value() == !o.expressions.empty());
  if (o.initial_expression) FUZZ_CHECK(*o.initial_expression == o.expressions.back());
  if (o.x_range) {
    const auto [min, max] = *o.x_range;
    // The width needs its own test: -1e308 and 1e308 are both finite, but their difference
    // overflows to infinity.
    FUZZ_CHECK(std::isfinite(min) && std::isfinite(max) && min < max && std::isfinite(max - min));
  }
  // Options that were accepted once must be accepted again in their written form, whatever order
  // or repetition the first arguments had.
  const auto again = parse_plotter_options(as_arguments(o));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->expressions == o.expressions && again->initial_expression == o.initial_expression);
  FUZZ_CHECK(again->x_range == o.x_range && again->cell_pixels == o.cell_pixels && again->backend == o.backend);
  FUZZ_CHECK(again->grid == o.grid && again->headless == o.headless && again->help == o.help);
  return 0;
}
