#pragma once
// The value enumerations of the command line: each value's name (what the
// user types) and help text, in declaration order.

#include <array>
#include <optional>
#include <string_view>

namespace vantok::playground {

template <class E>
struct EnumValue {
  E value;
  std::string_view name;
  std::string_view help = {};
};

// Exact, case-sensitive; the first equal name wins.
template <class E, std::size_t N>
std::optional<E> parse_enum(const std::array<EnumValue<E>, N>& table, std::string_view text) {
  for (const auto& v : table) {
    if (v.name == text) return v.value;
  }
  return std::nullopt;
}

}  // namespace vantok::playground
