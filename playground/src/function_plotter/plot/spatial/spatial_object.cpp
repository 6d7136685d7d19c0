/*
 * Recognises and parses the two 3D definitions and evaluates points of a 3D curve. parse_spatial
 * looks at the leading word, checks that five non-empty arguments stand in parentheses, and passes
 * them to the parser for that kind. Both parsers read their ranges before their expressions, so a
 * bad bound is reported first. The range rule is shared with the 2D curves.
 */
#include "function_plotter/plot/spatial/spatial_object.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "function_plotter/plot/arguments.hpp"
#include "vantok/tui/text.hpp"

namespace vantok::playground::function_plotter {
namespace {

constexpr std::string_view kSurfaceUsage = "surface(z_expr, xmin, xmax, ymin, ymax)";
constexpr std::string_view kParam3Usage = "param3(x_expr, y_expr, z_expr, tmin, tmax)";

std::expected<std::optional<SpatialObject>, std::string> parse_surface(std::span<const std::string_view> pieces) {
  // The x-range sits in pieces 1 and 2, the y-range in 3 and 4; piece 0 is the height.
  auto xs = parse_spatial_range(pieces, 1);
  if (!xs) return std::unexpected(std::move(xs.error()));
  auto ys = parse_spatial_range(pieces, 3);
  if (!ys) return std::unexpected(std::move(ys.error()));
  auto parsed = parse_expression(pieces[0]);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // The order fixes which argument is which when the surface is evaluated: x first, then y.
  const std::string_view variables[] = {"x", "y"};
  auto bound = bind_expression(*parsed, variables);
  if (!bound) return std::unexpected(fmt::format("z(x,y): {}", bound.error()));
  return SurfaceObject{std::move(*bound), xs->first, xs->second, ys->first, ys->second};
}

std::expected<std::optional<SpatialObject>, std::string> parse_param3(std::span<const std::string_view> pieces) {
  auto ts = parse_spatial_range(pieces, 3);
  if (!ts) return std::unexpected(std::move(ts.error()));
  // Each slot is filled by the loop or the function returns, so all three hold a value when they
  // are unwrapped below.
  std::optional<CompiledFunction> parts[3];
  constexpr std::string_view names[] = {"x(t)", "y(t)", "z(t)"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto compiled = compile_expression(pieces[i], "t");
    if (!compiled) return std::unexpected(fmt::format("{}: {}", names[i], compiled.error()));
    parts[i].emplace(std::move(*compiled));
  }
  return Param3Object{Param3Point(std::move(*parts[0]), std::move(*parts[1]), std::move(*parts[2])), ts->first,
                      ts->second};
}

}  // namespace

Point3 Param3Point::operator()(double t) const {
  const double x = x_(t);
  const double y = y_(t);
  const double z = z_(t);
  return {x, y, z};
}

bool is_valid_range(double min, double max) {
  // The last test is not implied by the others: -1e308 and 1e308 are both finite, but their
  // difference overflows to infinity. A NaN bound fails at the first tests.
  return std::isfinite(min) && std::isfinite(max) && min < max && std::isfinite(max - min);
}

std::expected<std::pair<double, double>, std::string> parse_spatial_range(std::span<const std::string_view> pieces,
                                                                          std::size_t i) {
  double bounds[2];
  for (std::size_t k = 0; k < 2; ++k) {
    // The caller must make sure that pieces i and i + 1 exist; nothing is checked here.
    auto value = evaluate_constant(pieces[i + k]);
    if (!value) return std::unexpected(fmt::format("Invalid constant range bound: {}", value.error()));
    bounds[k] = *value;
  }
  if (!is_valid_range(bounds[0], bounds[1])) {
    return std::unexpected(std::string("Range bounds must be finite, increasing, with a finite span"));
  }
  return std::pair{bounds[0], bounds[1]};
}

std::expected<std::optional<SpatialObject>, std::string> parse_spatial(std::string_view text) {
  // Digits belong to the word here, since letters alone would stop at "param" and never match
  // "param3".
  const std::string_view head =
      head_of(text, [](char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); });
  const bool surface = head == "surface";
  // This is a success holding no object, which tells Plot::parse to go on and read the piece as
  // 2D.
  if (!surface && head != "param3") return std::nullopt;
  const std::string_view rest = tui::text::trim(text.substr(head.size()));
  if (!is_parenthesised(rest)) return std::unexpected(fmt::format("Expected {}(... )", head));
  auto pieces = split_arguments(rest.substr(1, rest.size() - 2));
  if (!pieces) return std::unexpected(std::move(pieces.error()));
  // Both kinds take five arguments, and the parsers index the pieces from 0 to 4 relying on this
  // count.
  const bool complete = pieces->size() == 5 && std::ranges::none_of(*pieces, &std::string_view::empty);
  if (!complete) return std::unexpected(fmt::format("Expected {}", surface ? kSurfaceUsage : kParam3Usage));
  return surface ? parse_surface(*pieces) : parse_param3(*pieces);
}

}  // namespace vantok::playground::function_plotter
