// The plotter's expression language and plot texts on any bytes: every
// message is clean text; a parsed plot keeps to its shape and can be
// measured, evaluated and drawn; an expression written back with every
// operation in parentheses parses to the same program and computes the same
// values.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "function_plotter/plot/expression.hpp"
#include "function_plotter/plot/plot.hpp"
#include "fuzz_check.hpp"
#include "message_check.hpp"

namespace {

using vantok::playground::function_plotter::ParsedExpression;
using Kind = ParsedExpression::Kind;

// The text must read back to the very same bits, because same_program compares numbers that way;
// infinity formatted directly would give "inf", which is no digit string.
std::string number_text(double value) {
  // Literals hold no sign; the largest ones read as infinity.
  return std::isinf(value) ? std::string("1e999") : fmt::format("{}", value);
}

char operator_symbol(Kind kind) {
  switch (kind) {
    case Kind::Add: return '+';
    case Kind::Subtract: return '-';
    case Kind::Multiply: return '*';
    case Kind::Divide: return '/';
    case Kind::Remainder: return '%';
    // Stands for every kind not listed above, so a new binary operation needs its own case or it
    // is printed as a power.
    default: return '^';
  }
}

// The postfix program as infix text, every operation in parentheses.
std::string print(const ParsedExpression& parsed) {
  // Holds the text of each finished operand. The items 1, x, 2, Multiply, Add leave "1", "(x*2)"
  // and then "(1+(x*2))".
  std::vector<std::string> stack;
  for (const auto& item : parsed.items) {
    switch (item.kind) {
      case Kind::Number: stack.push_back(number_text(item.number)); break;
      case Kind::Name: stack.push_back(item.name); break;
      case Kind::Negate: case Kind::Plus:
        stack.back() = fmt::format("({}{})", item.kind == Kind::Negate ? '-' : '+', stack.back());
        break;
      case Kind::Call: {
        // Keeps the subtraction below from wrapping when a call claims more arguments than there
        // are operands.
        FUZZ_CHECK(stack.size() >= item.arguments);
        std::string call = item.name + "(";
        // The arguments are the topmost entries, already in written order: with "x", "1", "2" on
        // the stack, a call of f with two arguments leaves "x", "f(1,2)".
        const std::size_t first = stack.size() - item.arguments;
        for (std::size_t i = first; i < stack.size(); ++i) {
          if (i > first) call += ',';
          call += stack[i];
        }
        stack.resize(stack.size() - item.arguments);
        stack.push_back(call + ")");
        break;
      }
      default: {
        FUZZ_CHECK(stack.size() >= 2);
        // The right operand was pushed last, so it comes off first; swapping the two would change
        // subtraction, division, remainder and power.
        std::string right = std::move(stack.back());
        stack.pop_back();
        stack.back() = fmt::format("({}{}{})", stack.back(), operator_symbol(item.kind), right);
        break;
      }
    }
  }
  FUZZ_CHECK(stack.size() == 1);
  return stack.back();
}

bool same_program(const ParsedExpression& a, const ParsedExpression& b) {
  if (a.items.size() != b.items.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    const auto& x = a.items[i];
    const auto& y = b.items[i];
    if (x.kind != y.kind || x.name != y.name || x.arguments != y.arguments) return false;
    // Compares bits, not values, so 0.0 and -0.0 count as different and a NaN would match itself.
    if (std::bit_cast<std::uint64_t>(x.number) != std::bit_cast<std::uint64_t>(y.number)) return false;
  }
  return true;
}

// Looser than the comparison in same_program: two NaN results agree although NaN == NaN is false,
// and 0.0 equals -0.0.
bool same_value(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// The round trip runs before binding, so it also covers expressions whose names cannot be bound to
// x and y. Once the first program binds, its reprinted twin must bind too.
void check_expression(std::string_view text) {
  using namespace vantok::playground::function_plotter;
  const auto parsed = parse_expression(text);
  if (!parsed) {
    check_message(parsed.error());
    return;
  }
  const std::string printed = print(*parsed);
  const auto again = parse_expression(printed);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(same_program(*parsed, *again));
  const std::string_view names[] = {"x", "y"};
  const auto bound = bind_expression(*parsed, names);
  if (!bound) {
    check_message(bound.error());
    return;
  }
  const auto bound_again = bind_expression(*again, names);
  FUZZ_CHECK(bound_again.has_value());
  // 1e300 makes even a square overflow to infinity, and a difference of infinities gives NaN,
  // which same_value accepts on both sides.
  for (const double x : {0.0, -1.5, 2.0, 1e300}) {
    const double at[] = {x, 0.5};
    FUZZ_CHECK(same_value(bound->evaluate(at), bound_again->evaluate(at)));
  }
}

void check_plot(std::string_view text) {
  using namespace vantok::playground::function_plotter;
  const auto plot = Plot::parse(text);
  if (!plot) {
    check_message(plot.error());
    return;
  }
  const Plot& p = **plot;
  // A plot is either flat with at least one curve or spatial with none, so the curve loop below
  // does nothing for a spatial plot.
  FUZZ_CHECK(p.curves().empty() == p.is_spatial());
  FUZZ_CHECK(p.curves().size() <= 6 && p.functions().size() <= p.curves().size());
  if (p.is_spatial()) FUZZ_CHECK(!p.scene()->meshes.empty() && p.scene()->meshes.size() <= 6);
  for (const Curve& curve : p.curves()) {
    if (const auto* f = std::get_if<FunctionCurve>(&curve)) {
      // Checked before function_of uses the index. The value itself is dropped; the call is made
      // only to run the evaluation.
      FUZZ_CHECK(f->index < p.functions().size());
      (void)p.function_of(*f)(0.25);
    } else {
      // std::get throws if the curve is of any other kind, so a third kind of curve needs a branch
      // of its own.
      const auto& c = std::get<ParametricCurve>(curve);
      FUZZ_CHECK(std::isfinite(c.t_min()) && std::isfinite(c.t_max()) && c.t_min() < c.t_max());
      (void)c(c.t_min());
    }
  }
  // Runs for flat and spatial plots alike, so both kinds are measured and drawn.
  const PlotBounds bounds = p.bounds(-10, 10);
  // A small picture keeps the harness fast; the drawing code is the same.
  (void)p.render(bounds, 24, 16, 0.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Both checks get the whole input with no leading control bytes, and text refused as an
  // expression is still tried as a plot.
  check_expression(text);
  check_plot(text);
  return 0;
}
