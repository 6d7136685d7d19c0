#pragma once
// The argument list of a curve or 3D head: the text between the outer
// parentheses split at commas outside nested parentheses.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantok::playground::function_plotter {

// Whether `rest` is at least "()" : it starts with "(" and ends with ")".
bool is_parenthesised(std::string_view rest);
// Splits the inside of a parenthesised list; each argument trimmed.
std::expected<std::vector<std::string_view>, std::string> split_arguments(std::string_view inside);
// The longest prefix of `text` whose bytes satisfy `accept`.
template <class Accept>
std::string_view head_of(std::string_view text, Accept accept) {
  std::size_t n = 0;
  while (n < text.size() && accept(text[n])) ++n;
  return text.substr(0, n);
}
inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace vantok::playground::function_plotter
