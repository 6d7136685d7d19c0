/*
 * Turns a plot text into a Plot and evaluates its parametric curves. The text is cut at
 * semicolons, and each piece is tried as a 3D object, then as a polar or param curve, and last as
 * a function of x. The first failing piece ends the parse with a message that carries its number,
 * counted from 1. Only when all pieces have passed are 2D and 3D checked against each other and
 * the scene built.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "function_plotter/plot/arguments.hpp"
#include "function_plotter/plot/plot.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/tui/text.hpp"

namespace vantok::playground::function_plotter {
namespace {

constexpr std::size_t kMaxPieces = 6;

std::vector<std::string_view> split_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    // Empty pieces are kept, so "x;" yields "x" and "", and parse can refuse the second by its
    // number instead of dropping it silently. The views point into the text, which must outlive
    // them.
    const std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) break;
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::expected<double, std::string> range_bound(std::string_view text) {
  auto value = evaluate_constant(text);
  if (!value) return std::unexpected(fmt::format("Invalid constant range bound: {}", value.error()));
  return *value;
}

// A "polar(...)" or "param(...)" piece.
std::expected<ParametricCurve, std::string> parse_curve(std::string_view head, std::string_view piece) {
  const std::string_view rest = tui::text::trim(piece.substr(head.size()));
  if (!is_parenthesised(rest)) return std::unexpected(fmt::format("Expected {}(expressions, min, max)", head));
  auto arguments = split_arguments(rest.substr(1, rest.size() - 2));
  if (!arguments) return std::unexpected(std::move(arguments.error()));
  const bool polar = head == "polar";
  // The expressions come first and the two bounds follow, so this count is also the index of min.
  // "param(cos(t), sin(t), 0, 6)" has four arguments with its bounds at 2 and 3.
  const std::size_t expressions = polar ? 1 : 2;
  const auto& args = *arguments;
  if (args.size() != expressions + 2 || std::ranges::any_of(args, &std::string_view::empty)) {
    return std::unexpected(
        fmt::format("{} requires {} expressions and explicit min, max bounds", head, expressions));
  }
  auto min = range_bound(args[expressions]);
  if (!min) return std::unexpected(std::move(min.error()));
  auto max = range_bound(args[expressions + 1]);
  if (!max) return std::unexpected(std::move(max.error()));
  // The bounds are settled before any expression is compiled, so a bad range is reported ahead of
  // a bad formula.
  if (!is_valid_range(*min, *max)) {
    return std::unexpected(std::string("Range bounds must be finite, increasing, with a finite span"));
  }
  if (polar) {
    auto radius = compile_expression(args[0], "theta");
    if (!radius) return std::unexpected(fmt::format("Radius: {}", radius.error()));
    return ParametricCurve::polar(std::move(*radius), *min, *max);
  }
  auto x = compile_expression(args[0], "t");
  if (!x) return std::unexpected(fmt::format("x(t): {}", x.error()));
  auto y = compile_expression(args[1], "t");
  if (!y) return std::unexpected(fmt::format("y(t): {}", y.error()));
  return ParametricCurve::param(std::move(*x), std::move(*y), *min, *max);
}

}  // namespace

ParametricCurve ParametricCurve::polar(CompiledFunction radius, double t_min, double t_max) {
  return ParametricCurve(std::move(radius), std::nullopt, t_min, t_max);
}

ParametricCurve ParametricCurve::param(CompiledFunction x, CompiledFunction y, double t_min, double t_max) {
  return ParametricCurve(std::move(x), std::move(y), t_min, t_max);
}

Point2 ParametricCurve::operator()(double t) const {
  if (!second_) {
    // A negative radius lands on the opposite side of the origin: r = -1 at t = 0 gives (-1, 0).
    const double r = first_(t);
    return {r * std::cos(t), r * std::sin(t)};
  }
  const double x = first_(t);
  const double y = (*second_)(t);
  return {x, y};
}

bool Plot::has_parametric_curve() const {
  return std::ranges::any_of(curves_, [](const Curve& c) { return std::holds_alternative<ParametricCurve>(c); });
}

const CompiledFunction& Plot::function_of(const FunctionCurve& curve) const {
  if (curve.index >= functions_.size()) panic("function curve {} of {} functions", curve.index, functions_.size());
  return functions_[curve.index];
}

std::expected<std::shared_ptr<const Plot>, std::string> Plot::parse(std::string_view text) {
  const std::vector<std::string_view> pieces = split_pieces(text);
  // Counted before anything is compiled; empty pieces count too.
  if (pieces.size() > kMaxPieces) {
    return std::unexpected(std::string("Expected one to six functions separated by semicolons"));
  }
  std::vector<CompiledFunction> functions;
  std::vector<Curve> curves;
  std::vector<SpatialObject> objects;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t n = i + 1;
    const std::string_view piece = tui::text::trim(pieces[i]);
    // This must come before the 2D check below, which reads letters only and would see
    // "param3(...)" as "param" followed by "3(...)". An error means a broken 3D object, an empty
    // optional means the piece is something else.
    auto spatial = parse_spatial(piece);
    if (!spatial) return std::unexpected(fmt::format("Object {}: {}", n, spatial.error()));
    if (*spatial) {
      objects.push_back(std::move(**spatial));
      continue;
    }
    const std::string_view head = head_of(piece, is_ascii_letter);
    if (head == "polar" || head == "param") {
      auto curve = parse_curve(head, piece);
      if (!curve) return std::unexpected(fmt::format("Curve {}: {}", n, curve.error()));
      curves.emplace_back(std::move(*curve));
      continue;
    }
    if (piece.empty()) return std::unexpected(fmt::format("Function {} is empty", n));
    auto function = compile_expression(piece, "x");
    if (!function) return std::unexpected(fmt::format("Function {}: {}", n, function.error()));
    functions.push_back(std::move(*function));
    // The index counts functions, not curves: in "x; polar(1, 0, 6); x^2" the third curve refers
    // to function 1. The function has to be stored first for this to hold.
    curves.emplace_back(FunctionCurve{functions.size() - 1});
  }
  // Checked after the loop, so a mistake inside a piece is reported before the mixture.
  if (!objects.empty() && !curves.empty()) {
    return std::unexpected(std::string("Cannot mix 2D curves and 3D objects in one plot"));
  }
  std::optional<SpatialScene> scene;
  if (!objects.empty()) scene = build_scene(std::move(objects));
  return std::make_shared<const Plot>(std::move(functions), std::move(curves), std::move(scene));
}

}  // namespace vantok::playground::function_plotter
