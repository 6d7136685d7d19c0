/*
 * Turns formula text into a list of stack instructions and runs it. parse_expression passes the
 * tokeniser's list to a shunting-yard conversion that yields postfix items; bind_expression then
 * checks the names, replaces them with variable slots, values or function pointers, and measures
 * how deep the value stack gets. evaluate makes no checks of its own, because operand counts are
 * settled during conversion, and names and argument counts during binding. Errors travel as text
 * through std::expected, and the first one ends the chain.
 */
#include "function_plotter/plot/expression.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>

#include <fmt/format.h>

namespace vantok::playground::function_plotter {
namespace {

using Kind = ParsedExpression::Kind;

// A Function token is followed directly by its CallOpen. CallOpen is kept apart from the grouping
// Open so that commas and empty argument lists are accepted only in calls.
enum class TokenKind : std::uint8_t { Number, Name, Function, CallOpen, Open, Close, Comma, Prefix, Binary };

// `text` is a view into the caller's string, so tokens must not outlive it.
struct Token {
  TokenKind kind;
  char symbol = 0;  // operator character
  std::string_view text;
  double number = 0;
};

// Plain ASCII range tests: the locale has no influence, and a byte of a multi-byte character fits
// no class, so the tokeniser rejects it.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

std::string parse_error(std::string_view detail) { return fmt::format("Parse error: {}", detail); }
std::string unexpected_at(std::size_t offset) {
  return parse_error(fmt::format("Unexpected token at byte {}.", offset));
}

// An exponent counts only when a digit follows. "2e+3" is taken whole; for "2e+" the end stays
// behind the 2, and the tokeniser then rejects the e at byte 1.
std::size_t number_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    std::size_t digits = pos + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    if (digits < text.size() && is_digit(text[digits])) {
      pos = digits;
      while (pos < text.size() && is_digit(text[pos])) ++pos;
    }
  }
  return pos;
}

// Reads the text as alternating operands and operators; parentheses that do
// not match are left to the postfix conversion, except unclosed ones at the end.
std::expected<std::vector<Token>, std::string> tokenise(std::string_view text) {
  std::vector<Token> tokens;
  // Decides what a sign means: in "2--3" the first minus is Binary, while the second stands where
  // an operand is due and becomes Prefix. It also rules out implied multiplication, so "2x" fails
  // at byte 1.
  bool expect_operand = true;
  std::size_t depth = 0;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos == text.size()) break;
    const char c = text[pos];
    if (expect_operand) {
      if (is_digit(c)) {
        const std::size_t end = number_end(text, pos);
        // strtod needs a terminated string, which a view into the text does not provide. A literal
        // too large for a double becomes infinity, not an error.
        const std::string digits(text.substr(pos, end - pos));
        tokens.push_back({TokenKind::Number, 0, text.substr(pos, end - pos), std::strtod(digits.c_str(), nullptr)});
        pos = end;
        expect_operand = false;
      } else if (is_name_start(c)) {
        std::size_t end = pos + 1;
        while (end < text.size() && is_name_char(text[end])) ++end;
        std::size_t next = end;
        while (next < text.size() && is_space(text[next])) ++next;
        // Spaces may separate a name from its parenthesis, so "sin (x)" is a call. "pi (2)" is one
        // too, and fails at binding as an unknown function.
        if (next < text.size() && text[next] == '(') {
          tokens.push_back({TokenKind::Function, 0, text.substr(pos, end - pos)});
          tokens.push_back({TokenKind::CallOpen, '(', text.substr(next, 1)});
          ++depth;
          pos = next + 1;
        } else {
          tokens.push_back({TokenKind::Name, 0, text.substr(pos, end - pos)});
          pos = end;
          expect_operand = false;
        }
      } else if (c == '(') {
        tokens.push_back({TokenKind::Open, c, text.substr(pos, 1)});
        ++depth;
        ++pos;
      } else if (c == '+' || c == '-') {
        tokens.push_back({TokenKind::Prefix, c, text.substr(pos, 1)});
        // Only a call may have nothing between its parentheses: "f()" passes here, while "()" and
        // "f(1,)" fall through to the error.
        ++pos;
      } else if (c == ')' && !tokens.empty() && tokens.back().kind == TokenKind::CallOpen) {
        tokens.push_back({TokenKind::Close, c, text.substr(pos, 1)});
        --depth;
        ++pos;
        expect_operand = false;
      } else {
        return std::unexpected(unexpected_at(pos));
      }
    } else {
      if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '^') {
        tokens.push_back({TokenKind::Binary, c, text.substr(pos, 1)});
        expect_operand = true;
      } else if (c == ')') {
        tokens.push_back({TokenKind::Close, c, text.substr(pos, 1)});
        // A surplus ")" must not take the unsigned count below zero. Its token is kept, and
        // to_postfix reports it: "1)" fails at token 1.
        if (depth > 0) --depth;
      } else if (c == ',') {
        tokens.push_back({TokenKind::Comma, c, text.substr(pos, 1)});
        expect_operand = true;
      } else {
        return std::unexpected(unexpected_at(pos));
      }
      ++pos;
    }
  }
  // A text that stops right after a call's parenthesis, such as "max(", is reported as lacking the
  // parenthesis and not an argument.
  const bool open_call = !tokens.empty() && tokens.back().kind == TokenKind::CallOpen;
  if (expect_operand && !open_call) return std::unexpected(parse_error("Missing argument at the end of expression."));
  if (depth > 0) {
    return std::unexpected(
        parse_error(fmt::format("Missing {} right parenthes{}.", depth, depth == 1 ? "is" : "es")));
  }
  return tokens;
}

// Higher binds tighter. Prefix lies between ^ and *, so "-2^2" is -(2^2) = -4, while "-2*3"
// negates the 2 first. The kind is tested before the symbol because prefix and binary minus share
// a character.
int precedence(const Token& t) {
  if (t.kind == TokenKind::Prefix) return 3;
  switch (t.symbol) {
    case '^': return 4;
    case '*': case '/': case '%': return 2;
    default: return 1;
  }
}

Kind binary_kind(char symbol) {
  switch (symbol) {
    case '+': return Kind::Add;
    case '-': return Kind::Subtract;
    case '*': return Kind::Multiply;
    case '/': return Kind::Divide;
    case '%': return Kind::Remainder;
    default: return Kind::Power;
  }
}

std::string rpn_error(std::string_view detail) { return fmt::format("RPN error: {}", detail); }

// An entry of the operator stack: an index into the token list and, for a CallOpen, the commas met
// so far directly inside that call.
struct Pending {
  std::size_t token;
  std::size_t commas = 0;
};

// Shunting-yard conversion; token numbers in messages count from 0.
std::expected<std::vector<ParsedExpression::Item>, std::string> to_postfix(const std::vector<Token>& tokens) {
  std::vector<ParsedExpression::Item> out;
  std::vector<Pending> stack;
  auto is_operator = [&](const Pending& p) {
    const TokenKind k = tokens[p.token].kind;
    return k == TokenKind::Prefix || k == TokenKind::Binary;
  };
  auto emit_operator = [&](std::size_t index) {
    const Token& t = tokens[index];
    const Kind kind = t.kind == TokenKind::Prefix ? (t.symbol == '-' ? Kind::Negate : Kind::Plus) : binary_kind(t.symbol);
    out.push_back({kind, index, 0, {}, 0});
  };
  // Pops operators down to the nearest parenthesis; false when there is none.
  auto unwind = [&]() {
    while (!stack.empty() && is_operator(stack.back())) {
      emit_operator(stack.back().token);
      stack.pop_back();
    }
    return !stack.empty();
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case TokenKind::Number: out.push_back({Kind::Number, i, t.number, {}, 0}); break;
      case TokenKind::Name: out.push_back({Kind::Name, i, 0, std::string(t.text), 0}); break;
      case TokenKind::Function: case TokenKind::CallOpen: case TokenKind::Open: case TokenKind::Prefix:
        // Nothing is popped here, since the operand is still to come. In "2^-1" the sign therefore
        // lies above ^ and is emitted before it.
        stack.push_back({i});
        break;
      case TokenKind::Binary: {
        const int p = precedence(t);
        const bool right = t.symbol == '^';
        // Emits stacked operators that bind at least as tightly, so "8-3-2" becomes 8 3 - 2 -. On
        // a tie ^ stays stacked and groups to the right: "2^3^2" becomes 2 3 2 ^ ^, which is 512.
        while (!stack.empty() && is_operator(stack.back())) {
          const int q = precedence(tokens[stack.back().token]);
          if (q < p || (q == p && right)) break;
          emit_operator(stack.back().token);
          stack.pop_back();
        }
        stack.push_back({i});
        break;
      }
      case TokenKind::Comma:
        // unwind has to succeed before the stack's top may be read. A comma at top level or in
        // plain parentheses, as in "(1,2)", is an error.
        if (!unwind() || tokens[stack.back().token].kind != TokenKind::CallOpen) {
          return std::unexpected(rpn_error(fmt::format("Unexpected comma at token {}", i)));
        }
        ++stack.back().commas;
        break;
      case TokenKind::Close: {
        if (!unwind()) return std::unexpected(rpn_error(fmt::format("Mismatched right parenthesis at token {}.", i)));
        const Pending open = stack.back();
        stack.pop_back();
        if (tokens[open.token].kind == TokenKind::CallOpen) {
          // The Function entry lies directly beneath its CallOpen, so the two leave the stack
          // together.
          const std::size_t function = stack.back().token;
          stack.pop_back();
          // Commas plus one would count an argument in "f()", hence the look at the previous
          // token. "max(1,2,3)" has two commas and so three arguments.
          const std::size_t arguments = tokens[i - 1].kind == TokenKind::CallOpen ? 0 : open.commas + 1;
          out.push_back({Kind::Call, function, 0, std::string(tokens[function].text), arguments});
        }
        break;
      }
    }
  }
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    if (!is_operator(p)) {
      return std::unexpected(rpn_error(fmt::format("Mismatched left parenthesis at token {}.", p.token)));
    }
    emit_operator(p.token);
  }
  // Operand counts, as the evaluator's stack will see them.
  std::size_t depth = 0;
  // Each item takes its operands and leaves one result: "1+2*3" runs through depths 1, 2, 3, 2, 1.
  // Ending at exactly one is what lets evaluate pop without checks and return the bottom slot. The
  // comparison comes before the subtraction because the count is unsigned.
  for (const auto& item : out) {
    std::size_t needs = 0;
    switch (item.kind) {
      case Kind::Number: case Kind::Name: break;
      case Kind::Negate: case Kind::Plus: needs = 1; break;
      case Kind::Call: needs = item.arguments; break;
      default: needs = 2; break;
    }
    if (depth < needs) return std::unexpected(rpn_error(fmt::format("Missing operands at token {}", item.token)));
    depth = depth - needs + 1;
  }
  if (depth != 1) return std::unexpected(rpn_error("Too many operands left at the end of expression."));
  return out;
}

// Follows the sign bit, so 0.0 gives 1 and -0.0 gives -1; NaN passes through.
double signum(double v) {
  if (std::isnan(v)) return v;
  return std::signbit(v) ? -1.0 : 1.0;
}
// Half of log((1 + v) / (1 - v)), written with log1p to keep precision near zero. For v = 0.5 the
// argument is 2 and the result about 0.549; 1 and -1 give the infinities, and values beyond them
// NaN.
double atanh_accurate(double v) { return 0.5 * std::log1p(2.0 * v / (1.0 - v)); }

struct UnaryEntry {
  std::string_view name;
  double (*function)(double);
};

// Functions of one argument, matched by exact, case-sensitive name. A new one needs only a row
// here; max, min and atan2 are recognised by name in both binding_error and bind_expression.
const UnaryEntry kUnary[] = {
    {"sqrt", [](double v) { return std::sqrt(v); }},   {"exp", [](double v) { return std::exp(v); }},
    {"ln", [](double v) { return std::log(v); }},      {"abs", [](double v) { return std::fabs(v); }},
    {"sin", [](double v) { return std::sin(v); }},     {"cos", [](double v) { return std::cos(v); }},
    {"tan", [](double v) { return std::tan(v); }},     {"asin", [](double v) { return std::asin(v); }},
    {"acos", [](double v) { return std::acos(v); }},   {"atan", [](double v) { return std::atan(v); }},
    {"sinh", [](double v) { return std::sinh(v); }},   {"cosh", [](double v) { return std::cosh(v); }},
    {"tanh", [](double v) { return std::tanh(v); }},   {"asinh", [](double v) { return std::asinh(v); }},
    {"acosh", [](double v) { return std::acosh(v); }}, {"atanh", atanh_accurate},
    {"floor", [](double v) { return std::floor(v); }}, {"ceil", [](double v) { return std::ceil(v); }},
    {"round", [](double v) { return std::round(v); }}, {"signum", signum},
};

const UnaryEntry* find_unary(std::string_view name) {
  for (const auto& entry : kUnary) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::optional<double> constant(std::string_view name) {
  if (name == "pi") return 3.141592653589793;
  if (name == "e") return 2.718281828459045;
  return std::nullopt;
}

std::string function_error(std::string_view name, std::string_view reason) {
  return fmt::format("Evaluation error: function `{}`: {}", name, reason);
}

// The first name that cannot be bound, in reading order.
std::optional<std::string> binding_error(const ParsedExpression& parsed, std::span<const std::string_view> variables) {
  std::vector<const ParsedExpression::Item*> named;
  for (const auto& item : parsed.items) {
    if (item.kind == Kind::Name || item.kind == Kind::Call) named.push_back(&item);
  }
  // Postfix order puts a function after its arguments, so "foo(bar)" lists bar first. Sorting by
  // token index makes foo the name that is reported.
  std::ranges::sort(named, {}, &ParsedExpression::Item::token);
  for (const auto* item : named) {
    if (item->kind == Kind::Name) {
      const bool known = std::ranges::find(variables, item->name) != variables.end() || constant(item->name);
      if (!known) return fmt::format("Evaluation error: unknown variable `{}`.", item->name);
      continue;
    }
    const std::size_t n = item->arguments;
    if (item->name == "max" || item->name == "min") {
      if (n == 0) return function_error(item->name, "Too few arguments");
    } else if (item->name == "atan2") {
      if (n != 2) return function_error(item->name, "Expected 2 arguments");
    } else if (find_unary(item->name) != nullptr) {
      if (n != 1) return function_error(item->name, "Expected 1 arguments");
    } else {
      return function_error(item->name, "Unknown function");
    }
  }
  return std::nullopt;
}

}  // namespace

// Items hold their own copies of the names, so the result may outlive `text`. Whether those names
// exist is left to bind_expression.
std::expected<ParsedExpression, std::string> parse_expression(std::string_view text) {
  auto tokens = tokenise(text);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  auto items = to_postfix(*tokens);
  if (!items) return std::unexpected(std::move(items.error()));
  return ParsedExpression{std::move(*items)};
}

std::expected<BoundExpression, std::string> bind_expression(const ParsedExpression& parsed,
                                                            std::span<const std::string_view> variables) {
  // Passing this check is what allows the results of constant() and find_unary() to be
  // dereferenced below without a test.
  if (auto error = binding_error(parsed, variables)) return std::unexpected(std::move(*error));
  using Op = BoundExpression::Op;
  BoundExpression bound;
  std::size_t depth = 0;
  for (const auto& item : parsed.items) {
    BoundExpression::Instruction ins{Op::Constant};
    switch (item.kind) {
      case Kind::Number: ins.value = item.number; break;
      case Kind::Name: {
        // Variables are searched before constants, so a variable named "e" hides the constant.
        const auto slot = std::ranges::find(variables, item.name);
        if (slot != variables.end()) {
          ins.op = Op::Variable;
          ins.operand = static_cast<std::uint32_t>(slot - variables.begin());
        } else {
          ins.value = *constant(item.name);
        }
        break;
      }
      // Unary plus changes no value, so it adds no instruction and leaves the depth alone.
      case Kind::Plus: continue;
      case Kind::Negate: ins.op = Op::Negate; break;
      case Kind::Add: ins.op = Op::Add; break;
      case Kind::Subtract: ins.op = Op::Subtract; break;
      case Kind::Multiply: ins.op = Op::Multiply; break;
      case Kind::Divide: ins.op = Op::Divide; break;
      case Kind::Remainder: ins.op = Op::Remainder; break;
      case Kind::Power: ins.op = Op::Power; break;
      case Kind::Call:
        ins.operand = static_cast<std::uint32_t>(item.arguments);
        if (item.name == "max") ins.op = Op::CallMax;
        else if (item.name == "min") ins.op = Op::CallMin;
        else if (item.name == "atan2") {
          ins.op = Op::Call2;
          ins.binary = [](double y, double x) { return std::atan2(y, x); };
        } else {
          ins.op = Op::Call1;
          ins.unary = find_unary(item.name)->function;
        }
        break;
    }
    // Follows the stack depth after each instruction; Negate and Call1 leave it unchanged. The
    // range test relies on Add to Power being contiguous in Op. max and min replace n values by
    // one, and n is at least 1 by now.
    if (ins.op == Op::Constant || ins.op == Op::Variable) ++depth;
    else if (ins.op == Op::Call2 || (ins.op >= Op::Add && ins.op <= Op::Power)) --depth;
    else if (ins.op == Op::CallMax || ins.op == Op::CallMin) depth -= ins.operand - 1;
    bound.stack_size_ = std::max(bound.stack_size_, depth);
    bound.program_.push_back(ins);
  }
  // Sized once to the deepest point, so evaluate neither allocates nor tests bounds. For "1+2*3"
  // that is three slots.
  bound.stack_.assign(bound.stack_size_, 0.0);
  return bound;
}

// Works in the object's own stack_ even though it is const, so one object must not be evaluated by
// two threads at once; a copy has its own stack. `variables` needs a value for every slot the
// program reads.
double BoundExpression::evaluate(std::span<const double> variables) const {
  double* const base = stack_.data();
  double* top = base;  // one past the last value
  for (const Instruction& ins : program_) {
    switch (ins.op) {
      case Op::Constant: *top++ = ins.value; break;
      case Op::Variable: *top++ = variables[ins.operand]; break;
      case Op::Negate: top[-1] = -top[-1]; break;
      // After the decrement, top[-1] is the left operand and top[0] the right. The order matters
      // for the operators below and for atan2.
      case Op::Add: --top; top[-1] = top[-1] + top[0]; break;
      case Op::Subtract: --top; top[-1] = top[-1] - top[0]; break;
      case Op::Multiply: --top; top[-1] = top[-1] * top[0]; break;
      case Op::Divide: --top; top[-1] = top[-1] / top[0]; break;
      // fmod keeps the sign of the dividend, so "-7 % 3" gives -1.
      case Op::Remainder: --top; top[-1] = std::fmod(top[-1], top[0]); break;
      case Op::Power: --top; top[-1] = std::pow(top[-1], top[0]); break;
      case Op::Call1: top[-1] = ins.unary(top[-1]); break;
      case Op::Call2: --top; top[-1] = ins.binary(top[-1], top[0]); break;
      case Op::CallMax: case Op::CallMin: {
        const bool is_max = ins.op == Op::CallMax;
        // The start value loses to any number, and NaN arguments are skipped: max of NaN and 3 is
        // 3. If all are NaN the start value remains, which is minus infinity for max.
        double best = is_max ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        double* first = top - ins.operand;
        for (double* v = first; v != top; ++v) {
          if (std::isnan(*v)) continue;
          best = is_max ? std::max(best, *v) : std::min(best, *v);
        }
        top = first;
        *top++ = best;
        break;
      }
    }
  }
  return base[0];
}

// Binds exactly one name, which gets slot 0 and so matches the single value CompiledFunction
// passes in.
std::expected<CompiledFunction, std::string> compile_expression(std::string_view text, std::string_view variable) {
  auto parsed = parse_expression(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const std::string_view names[] = {variable};
  auto bound = bind_expression(*parsed, names);
  if (!bound) return std::unexpected(std::move(bound.error()));
  return CompiledFunction(std::move(*bound));
}

// With no variables to bind, "2*pi" works and "x" is an unknown variable. "1/0" succeeds and
// returns infinity.
std::expected<double, std::string> evaluate_constant(std::string_view text) {
  auto parsed = parse_expression(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  auto bound = bind_expression(*parsed, {});
  if (!bound) return std::unexpected(std::move(bound.error()));
  return bound->evaluate({});
}

}  // namespace vantok::playground::function_plotter
