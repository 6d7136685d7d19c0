#pragma once
// The plotter's arithmetic language: texts are tokenised, converted to a
// flat postfix program and bound against variable names and the default
// constants and functions. Evaluation runs that program on a value stack, so
// no input can exhaust the call stack.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantok::playground::function_plotter {

// A parsed text in postfix order; names are resolved only when bound.
class ParsedExpression {
 public:
  enum class Kind : std::uint8_t { Number, Name, Call, Negate, Plus, Add, Subtract, Multiply, Divide, Remainder, Power };
  struct Item {
    Kind kind;
    std::size_t token = 0;      // position in the token list, for reading order
    double number = 0;          // Number
    std::string name;           // Name, Call
    std::size_t arguments = 0;  // Call
  };
  // In evaluation order.
  std::vector<Item> items;
};

// An expression bound to its variables: a postfix program whose calls never
// fail; NaN and infinities are ordinary results.
class BoundExpression {
 public:
  // `variables` holds one value per name it was bound with, in that order.
  double evaluate(std::span<const double> variables) const;

 private:
  friend std::expected<BoundExpression, std::string> bind_expression(const ParsedExpression&,
                                                                      std::span<const std::string_view>);
  enum class Op : std::uint8_t { Constant, Variable, Negate, Add, Subtract, Multiply, Divide, Remainder, Power,
                                 Call1, Call2, CallMax, CallMin };
  struct Instruction {
    Op op;
    std::uint32_t operand = 0;  // variable slot or argument count
    double value = 0;           // constant
    double (*unary)(double) = nullptr;
    double (*binary)(double, double) = nullptr;
  };
  std::vector<Instruction> program_;
  std::size_t stack_size_ = 0;
  mutable std::vector<double> stack_;
};

// An expression of one variable, callable as a function of a double.
class CompiledFunction {
 public:
  explicit CompiledFunction(BoundExpression expression) : expression_(std::move(expression)) {}
  double operator()(double value) const { return expression_.evaluate(std::span<const double>(&value, 1)); }

 private:
  BoundExpression expression_;
};

std::expected<ParsedExpression, std::string> parse_expression(std::string_view text);
// Every name must be one of `variables`, "pi" or "e", every call a known
// function with an argument count it accepts.
std::expected<BoundExpression, std::string> bind_expression(const ParsedExpression& parsed,
                                                            std::span<const std::string_view> variables);
std::expected<CompiledFunction, std::string> compile_expression(std::string_view text, std::string_view variable);
// Evaluates a text that uses only the constants and functions.
std::expected<double, std::string> evaluate_constant(std::string_view text);

}  // namespace vantok::playground::function_plotter
