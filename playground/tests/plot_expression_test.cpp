/*
 * Pins down the expression language of the plotter: operator precedence, number forms, functions,
 * odd floating-point results and the exact error texts. Most cases go through compile_expression
 * with the single variable x; the others use evaluate_constant, which knows no variables, or parse
 * first and then bind a list of names. The last test feeds very long nested input to show that
 * depth is no obstacle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "function_plotter/plot/expression.hpp"

namespace vantok::playground::function_plotter {
namespace {

// A text that does not compile is reported here and yields NaN, which equals nothing, so a
// comparison in the caller fails as well.
double eval_at(std::string_view text, double x) {
  auto f = compile_expression(text, "x");
  EXPECT_TRUE(f.has_value()) << text << ": " << (f ? "" : f.error());
  return f ? (*f)(x) : std::nan("");
}

TEST(PlotExpression, Values) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string_view text;
    double x;
    double expected;
  };
  // The power operator groups to the right, 2^(3^2) = 512, and binds tighter than a leading minus,
  // so -x^2 at 3 is -9. The remainder takes the sign of its left operand. min and max skip NaN and
  // start from inf and -inf, which is what remains when every argument is NaN. signum reads the
  // sign bit, so -0 gives -1, and round moves halves away from zero.
  const Case cases[] = {
      {"-x^2", 3, -9},          {"2^3^2", 0, 512},         {"-2^2", 0, -4},
      {"2^-1", 0, 0.5},         {"7 % -3", 0, 1},          {"-7 % 3", 0, -1},
      {"max(1, 0/0)", 0, 1},    {"min(0/0, 0/0)", 0, inf}, {"max(0/0)", 0, -inf},
      {"max(3, x, 2)", 7, 7},   {"min(3, x, 2)", 7, 2},    {"round(2.5)", 0, 3},
      {"round(-2.5)", 0, -3},   {"signum(-0)", 0, -1},     {"signum(0)", 0, 1},
      {"signum(x)", -4, -1},    {"atan2(1, 0)", 0, M_PI / 2}, {"pi", 0, M_PI},
      {"e", 0, M_E},            {"1 + 2 * 3", 0, 7},       {"(1 + 2) * 3", 0, 9},
      {"8 / 2 / 2", 0, 2},      {"10 - 2 - 3", 0, 5},      {"+x", 4, 4},
      {"--x", 4, 4},            {"2 * -x", 4, -8},         {"1.5e2", 0, 150},
      {"1E-1", 0, 0.1},         {"3.", 0, 3},              {"ln(e)", 0, 1},
      {"sqrt(x)", 16, 4},       {"abs(-x)", 2, 2},         {"floor(-1.5)", 0, -2},
      {"ceil(1.2)", 0, 2},      {"x\t*\n2\r", 3, 6},       {"max (1, 2)", 0, 2},
      {"cosh(0) + exp(0)", 0, 2}, {"sin(max(x, 0))", 0, 0}, {"1 / 0", 0, inf},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_at(c.text, c.x), c.expected) << c.text;
  EXPECT_NEAR(eval_at("atanh(0.5)", 0), std::atanh(0.5), 1e-15);
  // 1 + 1e-300 rounds to 1, so a plain logarithm of the quotient would give 0 here.
  EXPECT_EQ(eval_at("atanh(1e-300)", 0), 1e-300);  // the accurate logarithm keeps tiny values
  // NaN cannot stand in the table above, since EXPECT_EQ would fail even for the right result.
  EXPECT_TRUE(std::isnan(eval_at("signum(0/0)", 0)));
  EXPECT_TRUE(std::isnan(eval_at("sqrt(-1)", 0)));
}

TEST(PlotExpression, ErrorTexts) {
  // The prefix names the stage that refused the text. Bytes and tokens both count from 0: in
  // "(x))" the extra parenthesis is token 3. For "foo(y)" the unknown function is reported, not
  // the unknown variable.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2x", "Parse error: Unexpected token at byte 1."},
      {".5", "Parse error: Unexpected token at byte 0."},
      {"x $ 1", "Parse error: Unexpected token at byte 2."},
      {"1,,2", "Parse error: Unexpected token at byte 2."},
      {"sin(x", "Parse error: Missing 1 right parenthesis."},
      {"((x", "Parse error: Missing 2 right parentheses."},
      {"x +", "Parse error: Missing argument at the end of expression."},
      {"", "Parse error: Missing argument at the end of expression."},
      {"  ", "Parse error: Missing argument at the end of expression."},
      {"x)", "RPN error: Mismatched right parenthesis at token 1."},
      {"(x))", "RPN error: Mismatched right parenthesis at token 3."},
      {"x, 1", "RPN error: Unexpected comma at token 1"},
      {"(1, 2)", "RPN error: Unexpected comma at token 2"},
      {"y", "Evaluation error: unknown variable `y`."},
      {"x + t * 2", "Evaluation error: unknown variable `t`."},
      {"sin(x, 1)", "Evaluation error: function `sin`: Expected 1 arguments"},
      {"atan2(1)", "Evaluation error: function `atan2`: Expected 2 arguments"},
      {"max()", "Evaluation error: function `max`: Too few arguments"},
      {"Polar(1, 0, 1)", "Evaluation error: function `Polar`: Unknown function"},
      {"foo(y)", "Evaluation error: function `foo`: Unknown function"},
  };
  for (const auto& [text, message] : cases) {
    auto f = compile_expression(text, "x");
    ASSERT_FALSE(f.has_value()) << text;
    EXPECT_EQ(f.error(), message) << text;
  }
}

TEST(PlotExpression, ConstantsOnlyAllowConstants) {
  EXPECT_EQ(evaluate_constant("sqrt(4)*pi").value(), 2 * M_PI);
  EXPECT_EQ(evaluate_constant("t").error(), "Evaluation error: unknown variable `t`.");
  EXPECT_EQ(evaluate_constant("1 +").error(), "Parse error: Missing argument at the end of expression.");
}

TEST(PlotExpression, TwoVariables) {
  auto parsed = parse_expression("x * 10 + y");
  ASSERT_TRUE(parsed);
  const std::string_view names[] = {"x", "y"};
  auto bound = bind_expression(*parsed, names);
  ASSERT_TRUE(bound);
  // Values are matched to names by position: x = 3 and y = 4 give 34, while swapped they would
  // give 43.
  const double xy[] = {3, 4};
  EXPECT_EQ(bound->evaluate(xy), 34);
}

TEST(PlotExpression, DeepNestingNeedsNoRecursion) {
  std::string text(2000, '(');
  text += "x";
  text += std::string(2000, ')');
  EXPECT_EQ(eval_at(text, 5), 5);
  // An odd number of minus signs leaves the value negative.
  EXPECT_EQ(eval_at(std::string(4095, '-') + "x", 5), -5);
  // The missing operand is reported ahead of the 4096 missing right parentheses.
  EXPECT_EQ(compile_expression(std::string(4096, '('), "x").error(),
            "Parse error: Missing argument at the end of expression.");
}

}  // namespace
}  // namespace vantok::playground::function_plotter
