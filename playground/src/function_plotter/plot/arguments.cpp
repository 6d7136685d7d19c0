/*
 * Checks for enclosing parentheses and splits an argument list at its top-level commas, tracking
 * nesting depth in one pass.
 */
#include "function_plotter/plot/arguments.hpp"

#include "vantok/tui/text.hpp"

namespace vantok::playground::function_plotter {

bool is_parenthesised(std::string_view rest) {
  return rest.size() >= 2 && rest.front() == '(' && rest.back() == ')';
}

std::expected<std::vector<std::string_view>, std::string> split_arguments(std::string_view inside) {
  std::vector<std::string_view> arguments;
  std::size_t depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Catches ")(" style input, where the counts match but the order is wrong, and keeps the
      // unsigned depth from wrapping.
      if (depth == 0) return std::unexpected(std::string("Unmatched closing parenthesis"));
      --depth;
    } else if (c == ',' && depth == 0) {
      arguments.push_back(tui::text::trim(inside.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (depth > 0) return std::unexpected(std::string("Unclosed parenthesis"));
  // The last argument has no comma after it. "f(a,b), c" gives "f(a,b)" and "c"; empty input gives
  // one empty argument.
  arguments.push_back(tui::text::trim(inside.substr(start)));
  return arguments;
}

}  // namespace vantok::playground::function_plotter
