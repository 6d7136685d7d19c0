/*
 * Checks the axis ranges that plots choose for themselves and the tracers that draw curves into a
 * pixel layer. The range tests parse a text and compare its bounds over an x range with known
 * values; the helpers that trim outliers and add a margin are also tested alone. The trace tests
 * skip parsing: they hand lambdas to the tracers and read back evaluation counts and pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "function_plotter/plot/coverage.hpp"
#include "function_plotter/plot/plot.hpp"
#include "function_plotter/plot/sampling.hpp"
#include "function_plotter/plot/tracers.hpp"

namespace vantok::playground::function_plotter {
namespace {

PlotBounds bounds_of(std::string_view text, double a = -10, double b = 10) {
  auto plot = Plot::parse(text);
  EXPECT_TRUE(plot) << text;
  return plot ? (*plot)->bounds(a, b) : PlotBounds{};
}

TEST(PlotBounds, FunctionPlots) {
  // The margin is 5% of the span on each side: x spans 20, so 1 is added at both ends. A constant
  // takes 5% of its value instead, 5 ± 0.25; zero, or no real value at all, gives -1 to 1.
  const std::pair<std::string_view, PlotBounds> cases[] = {
      {"5", {-10, 10, 4.75, 5.25}},
      {"0", {-10, 10, -1, 1}},
      {"sqrt(-1 - x^2)", {-10, 10, -1, 1}},
      {"x", {-10, 10, -11, 11}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(bounds_of(text), expected) << text;
}

TEST(PlotBounds, TangentIgnoresItsPoles) {
  const PlotBounds b = bounds_of("tan(x)");
  EXPECT_NEAR(b.y_min, -6.98, 0.01);
  EXPECT_NEAR(b.y_max, 6.98, 0.01);
}

TEST(PlotBounds, ParametricCurvesWriteTheMemo) {
  auto mixed = Plot::parse("x; polar(1, 0, 2*pi)");
  ASSERT_TRUE(mixed);
  const PlotBounds b = (*mixed)->bounds(-10, 10);
  // A parametric curve in the plot makes the x range take the margin too; functions alone keep -10
  // to 10.
  EXPECT_EQ(b, (PlotBounds{-11, 11, -11, 11}));
  const auto memo = (*mixed)->bounds_memo();
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->bounds, b);
  EXPECT_EQ(memo->x_min, -10);
  EXPECT_EQ(memo->x_max, 10);

  for (auto [a, z] : {std::pair{-10.0, 10.0}, std::pair{0.0, 1000.0}}) {
    const PlotBounds circle = bounds_of("polar(1, 0, 2*pi)", a, z);
    EXPECT_DOUBLE_EQ(circle.x_min, -1.1);
    EXPECT_DOUBLE_EQ(circle.x_max, 1.1);
    EXPECT_DOUBLE_EQ(circle.y_min, -1.1);
    EXPECT_DOUBLE_EQ(circle.y_max, 1.1);
  }
  auto functions_only = Plot::parse("x");
  (*functions_only)->bounds(-10, 10);
  EXPECT_FALSE((*functions_only)->bounds_memo());
}

TEST(PlotBounds, SpatialBoxContainsEveryTurn) {
  const PlotBounds cube = bounds_of("surface(sqrt(-1), -1, 1, -1, 1)");
  // The surface has no real point, so a unit cube stands in; 0.8202 is 1.16 times √0.5, the
  // distance from its centre to an upright edge.
  EXPECT_EQ(cube.x_min, -0.8202438661763952);
  EXPECT_EQ(cube.x_max, 0.8202438661763952);
  EXPECT_EQ(cube.y_min, -0.9471360338761622);
  EXPECT_EQ(cube.y_max, 0.9471360338761622);
}

TEST(PlotBounds, RobustRangeAndMargin) {
  // The outlier is cut, not dropped to the next sample: with quartiles 2 and 4, 4 + 3 * (4 - 2)
  // gives 10. The lower end stays at the smallest sample, 1.
  EXPECT_EQ(robust_range({1, 2, 3, 4, 100}), (std::pair{1.0, 10.0}));
  EXPECT_EQ(robust_range({7}), (std::pair{7.0, 7.0}));
  EXPECT_FALSE(robust_range({}));
  EXPECT_EQ(widen(7, 7), (std::pair{6.65, 7.35}));
  EXPECT_EQ(widen(0, 0), (std::pair{-1.0, 1.0}));
  // The span of 2.7e308 overflows a double, so the upper end must stop at the largest finite value
  // instead of becoming infinite.
  EXPECT_EQ(widen(-1e308, 1.7e308).second, 1.7976931348623157e308);
}

// Draws every stroke of a trace into a layer over a 100 × 100 frame.
struct TraceLab {
  PlotFrame frame{-10, 10, -10, 10, 0, 99, 0, 99};
  CoverageLayer layer{100, 100};
  int evaluations = 0;
  bool drew() const {
    for (std::size_t i = 0; i < layer.size(); ++i) {
      if (layer[i] != 0) return true;
    }
    return false;
  }
};

TEST(PlotTrace, ZeroBudgetEvaluatesNothing) {
  TraceLab lab;
  auto f = [&lab](double x) { ++lab.evaluations; return x; };
  std::uint32_t budget = 0;
  trace_columns(f, lab.layer, lab.frame, {0, 0, 99}, {99, 99, 0}, 0, budget);
  trace_function(f, lab.layer, lab.frame, {-10, 0, 99}, {10, 99, 0}, 0, budget);
  auto curve = [&lab](double t) { ++lab.evaluations; return Point2{t, t}; };
  trace_parametric(curve, lab.layer, lab.frame, {-10, 0, 99}, {10, 99, 0}, 0, budget);
  EXPECT_EQ(lab.evaluations, 0);
  EXPECT_FALSE(lab.drew());

  budget = kTraceBudget;
  trace_columns(f, lab.layer, lab.frame, {0, 0, 99}, {99, 99, 0}, 0, budget);
  EXPECT_LE(lab.evaluations, 128);
  EXPECT_TRUE(lab.drew());
}

TEST(PlotTrace, GapsAndOffscreenCurves) {
  TraceLab above;
  std::uint32_t budget = kTraceBudget;
  auto high = [](double) { return 50.0; };
  trace_columns(high, above.layer, above.frame, {10, 10, above.frame.py(50)}, {11, 11, above.frame.py(50)}, 0, budget);
  EXPECT_FALSE(above.drew());

  // The columns 49 and 50 hold the pole of 1/x between them: no stroke joins the branches.
  TraceLab pole;
  auto reciprocal = [](double x) { return 1 / x; };
  // Column 49 is x = -0.101 and column 50 is x = 0.101, so 1/x is -9.9 and 9.9. Both ends lie
  // inside the frame, near rows 98.5 and 0.5, and a stroke joining them would cross the rows
  // checked below.
  auto at = [&](double c) { return TracePoint{c, c, pole.frame.py(reciprocal(lerp(-10, 10, c / 99)))}; };
  budget = kTraceBudget;
  trace_columns(reciprocal, pole.layer, pole.frame, at(49), at(50), 0, budget);
  for (std::size_t y = 30; y < 70; ++y) {
    EXPECT_EQ(pole.layer[y * 100 + 49], 0.0F) << y;
    EXPECT_EQ(pole.layer[y * 100 + 50], 0.0F) << y;
  }
}

}  // namespace
}  // namespace vantok::playground::function_plotter
