/*
 * Checks how a plot text becomes functions, parametric curves or a 3D scene, and which message a
 * bad text gets. Plot::parse splits the text at semicolons and puts the number of the piece before
 * an error; parse_spatial handles one 3D object and returns its message without that number;
 * parse_panel limits the length and adds the panel number in front. The scene tests then look at
 * the sampled points after scaling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "function_plotter/plot/grid_panel.hpp"
#include "function_plotter/plot/plot.hpp"
#include "function_plotter/plot/spatial/spatial_object.hpp"

namespace vantok::playground::function_plotter {
namespace {

// A text that is accepted by mistake gives "(parsed)", so the failed comparison shows it beside
// the expected message.
std::string parse_error(std::string_view text) {
  auto plot = Plot::parse(text);
  return plot ? std::string("(parsed)") : plot.error();
}

TEST(PlotParse, Messages) {
  const std::string unknown_t = "Evaluation error: unknown variable `t`.";
  // The pieces are counted before they are read: six semicolons make seven empty pieces and give
  // the count message, not "Function 1 is empty". Only the exact names polar and param start a
  // curve; Polar, polarx and parameter go to the expression parser and get its errors. An empty
  // argument, as in "polar(1, , 1)", is treated like a wrong number of them. Mixing 2D and 3D is
  // refused only after the pieces have parsed, so "x +" after a surface reports its own error.
  const std::pair<std::string_view, std::string> cases[] = {
      {"", "Function 1 is empty"},
      {"x^2;", "Function 2 is empty"},
      {"x;x;x;x;x;x;x", "Expected one to six functions separated by semicolons"},
      {";;;;;;", "Expected one to six functions separated by semicolons"},
      {"2x", "Function 1: Parse error: Unexpected token at byte 1."},
      {"sin(x", "Function 1: Parse error: Missing 1 right parenthesis."},
      {"y", "Function 1: Evaluation error: unknown variable `y`."},
      {"Polar(1, 0, 1)", "Function 1: Evaluation error: function `Polar`: Unknown function"},
      {"polarx(1, 0, 1)", "Function 1: Evaluation error: function `polarx`: Unknown function"},
      {"parameter", "Function 1: Evaluation error: unknown variable `parameter`."},
      {"polar r", "Curve 1: Expected polar(expressions, min, max)"},
      {"polar(1, 0, 1))", "Curve 1: Unmatched closing parenthesis"},
      {"polar((1, 0, 1)", "Curve 1: Unclosed parenthesis"},
      {"polar(1)", "Curve 1: polar requires 1 expressions and explicit min, max bounds"},
      {"param(t, t, 1)", "Curve 1: param requires 2 expressions and explicit min, max bounds"},
      {"polar(1, , 1)", "Curve 1: polar requires 1 expressions and explicit min, max bounds"},
      {"polar(1, t, 1)", "Curve 1: Invalid constant range bound: " + unknown_t},
      {"polar(1, 1, 1)", "Curve 1: Range bounds must be finite, increasing, with a finite span"},
      {"polar(1, 2, 1)", "Curve 1: Range bounds must be finite, increasing, with a finite span"},
      {"polar(x, 0, 1)", "Curve 1: Radius: Evaluation error: unknown variable `x`."},
      {"param(t, s, 0, 1)", "Curve 1: y(t): Evaluation error: unknown variable `s`."},
      {"param(u, s, 0, 1)", "Curve 1: x(t): Evaluation error: unknown variable `u`."},
      {"x; polar(1, 2)", "Curve 2: polar requires 1 expressions and explicit min, max bounds"},
      {"surface(x*y, -1, 1, -1, 1); x", "Cannot mix 2D curves and 3D objects in one plot"},
      {"surface(x*y, -1, 1, -1, 1); x +", "Function 2: Parse error: Missing argument at the end of expression."},
      {"surface(x, -1, 1)", "Object 1: Expected surface(z_expr, xmin, xmax, ymin, ymax)"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(parse_error(text), message) << text;
}

TEST(PlotParse, PiecesAndCurves) {
  auto plot = Plot::parse("sin(x); polar(1 + cos(theta), 0, 2*pi); param(cos(3*t), sin(2*t), 0, 2*pi)");
  ASSERT_TRUE(plot);
  const Plot& p = **plot;
  EXPECT_EQ(p.functions().size(), 1U);
  ASSERT_EQ(p.curves().size(), 3U);
  // curves() keeps all pieces in the order of the text, and a plain function appears there as an
  // index into functions().
  EXPECT_EQ(std::get<FunctionCurve>(p.curves()[0]).index, 0U);
  const auto& polar = std::get<ParametricCurve>(p.curves()[1]);
  // At angle 0 the radius is 1 + cos(0) = 2, so the point lies at x = 2.
  EXPECT_EQ(polar(0).x, 2);
  EXPECT_EQ(polar.t_max(), 2 * M_PI);
  EXPECT_TRUE(std::holds_alternative<ParametricCurve>(p.curves()[2]));
  EXPECT_FALSE(p.is_spatial());
  // Parsing alone leaves the memo empty; it takes a call of bounds() to fill it.
  EXPECT_FALSE(p.bounds_memo().has_value());

  ASSERT_TRUE(Plot::parse("polar(1, -pi, sqrt(4)*pi)"));
  // The comma inside max(t, 0) must not split the arguments of param.
  ASSERT_TRUE(Plot::parse("param(max(t, 0), t, 0, 1)"));
  auto negated = Plot::parse("-x^2");
  ASSERT_TRUE(negated);
  EXPECT_EQ((*negated)->functions()[0](3), -9);
}

TEST(PlotParse, SpatialMessages) {
  const std::string unknown_t = "Evaluation error: unknown variable `t`.";
  // The range bounds are read before the expression, so "surface(x +, 0, t, 0, 1)" complains about
  // t. With -2^1023 and 2^1023 each bound is finite, but their span of 2^1024 overflows and is
  // refused. In "surface(x), 0, 1, 0, (1)" the first and last parentheses are not a pair: without
  // them the rest closes one that was never opened.
  const std::pair<std::string_view, std::string> cases[] = {
      {"surface_(x, 0, 1, 0, 1)", "Expected surface(... )"},
      {"surface(x, 0, 1, 0, 1", "Expected surface(... )"},
      {"surface((x, 0, 1, 0, 1)", "Unclosed parenthesis"},
      {"surface(x), 0, 1, 0, (1)", "Unmatched closing parenthesis"},
      {"surface(x, 0, 1, 0)", "Expected surface(z_expr, xmin, xmax, ymin, ymax)"},
      {"surface(x, 0, 1, 0, 1, 2)", "Expected surface(z_expr, xmin, xmax, ymin, ymax)"},
      {"surface()", "Expected surface(z_expr, xmin, xmax, ymin, ymax)"},
      {"param3(t, t, , 0, 1)", "Expected param3(x_expr, y_expr, z_expr, tmin, tmax)"},
      {"surface(x, 1, 1, 0, 1)", "Range bounds must be finite, increasing, with a finite span"},
      {"surface(x, 0, 1, 2, 1)", "Range bounds must be finite, increasing, with a finite span"},
      {"surface(x, -2^1023, 2^1023, 0, 1)", "Range bounds must be finite, increasing, with a finite span"},
      {"surface(x, t, 1, 0, 1)", "Invalid constant range bound: " + unknown_t},
      {"surface(t, 0, 1, 0, 1)", "z(x,y): " + unknown_t},
      {"surface(x +, 0, 1, 0, 1)", "Parse error: Missing argument at the end of expression."},
      {"surface(x +, 0, t, 0, 1)", "Invalid constant range bound: " + unknown_t},
      {"param3(t, x, t, 0, 1)", "y(t): Evaluation error: unknown variable `x`."},
      {"param3(t, t, t +, 0, 1)", "z(t): Parse error: Missing argument at the end of expression."},
  };
  for (const auto& [text, message] : cases) {
    auto result = parse_spatial(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error(), message) << text;
  }
  // A text that is no 3D object is not an error: the result holds an empty optional, which lets it
  // be read as something else. Names are case-sensitive, and a longer name such as surface2 does
  // not count.
  for (std::string_view not_spatial : {"Surface(x, 0, 1, 0, 1)", "surface2(x, 0, 1, 0, 1)", "param(t, t, 0, 1)", "x"}) {
    auto result = parse_spatial(not_spatial);
    ASSERT_TRUE(result.has_value()) << not_spatial;
    EXPECT_FALSE(result->has_value()) << not_spatial;
  }
}

TEST(PlotParse, SpatialObjects) {
  auto surface = parse_spatial("surface  (sin(x)*cos(y), -pi, pi, -pi, pi)");
  // Two layers are checked, first that parsing succeeded and then that an object was found; the
  // double dereference below needs both.
  ASSERT_TRUE(surface && *surface);
  const auto& s = std::get<SurfaceObject>(**surface);
  EXPECT_EQ(s.x_min, -M_PI);
  EXPECT_EQ(s.y_max, M_PI);
  auto curve = parse_spatial("param3(cos(t), sin(t), t/4, 0, 6*pi)");
  ASSERT_TRUE(curve && *curve);
  const auto& c = std::get<Param3Object>(**curve);
  EXPECT_EQ(c.t_max, 6 * M_PI);
  EXPECT_EQ(c.function(0), (Point3{1, 0, 0}));
}

TEST(PlotParse, ScenesAreNormalised) {
  auto plot = Plot::parse("surface(x*y, -2, 2, -2, 2)");
  ASSERT_TRUE(plot);
  const SpatialScene& scene = *(*plot)->scene();
  ASSERT_EQ(scene.meshes.size(), 1U);
  EXPECT_EQ(scene.meshes[0].points.size(), 65U * 65U);
  EXPECT_TRUE(scene.meshes[0].is_surface);
  EXPECT_EQ(scene.meshes[0].colour, SERIES_COLOURS[0]);
  // The longest side is scaled to 1 and the others keep their proportion. x and y span 4 and z
  // spans 8, from -4 to 4, so all are divided by 8: x ends at 2 / 8 = 0.25 and z at 0.5.
  EXPECT_EQ(scene.min, (Point3{-0.25, -0.25, -0.5}));
  EXPECT_EQ(scene.max, (Point3{0.25, 0.25, 0.5}));
  // The first point is the corner x = -2, y = -2, where z = 4 becomes 0.5.
  EXPECT_EQ(scene.meshes[0].points[0], (Point3{-0.25, -0.25, 0.5}));

  auto holes = Plot::parse("surface(sqrt(x), -1, 1, -1, 1); param3(t, t, t, 0, 1)");
  ASSERT_TRUE(holes);
  const SpatialScene& h = *(*holes)->scene();
  EXPECT_EQ(h.meshes[0].points.size(), 65U * 65U);
  // A point without a real z becomes NaN in x as well but keeps its place, so the grid still has
  // 65 * 65 entries. x runs fastest: point 0 is x = -1, where the root fails, and point 64 ends
  // the first row at x = 1.
  EXPECT_TRUE(std::isnan(h.meshes[0].points[0].x));
  EXPECT_FALSE(std::isnan(h.meshes[0].points[64].x));
  EXPECT_EQ(h.meshes[1].points.size(), 2049U);
  EXPECT_FALSE(h.meshes[1].is_surface);
  EXPECT_EQ(h.meshes[1].colour, SERIES_COLOURS[1]);

  auto empty = Plot::parse("surface(sqrt(-1), -1, 1, -1, 1)");
  ASSERT_TRUE(empty);
  // With no valid point to measure, the box falls back to a unit cube around the origin.
  EXPECT_EQ((*empty)->scene()->min, (Point3{-0.5, -0.5, -0.5}));
  EXPECT_EQ((*empty)->scene()->max, (Point3{0.5, 0.5, 0.5}));
}

TEST(PlotParse, PanelLimitAndPrefix) {
  // The length is checked before parsing, so this blank text is refused for its size and not for
  // being empty.
  EXPECT_EQ(parse_panel(std::string(4097, ' '), 3, -10, 10).error(), "Panel 3: Expression exceeds 4096 bytes");
  // Trailing spaces count towards the limit, and exactly 4096 bytes are still accepted.
  std::string exact = "x" + std::string(4095, ' ');
  ASSERT_TRUE(parse_panel(exact, 1, -10, 10));
  EXPECT_EQ(parse_panel("y", 2, -10, 10).error(), "Panel 2: Function 1: Evaluation error: unknown variable `y`.");
}

}  // namespace
}  // namespace vantok::playground::function_plotter
