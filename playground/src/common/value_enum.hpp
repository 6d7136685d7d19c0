#pragma once
// The value enumerations of the command line: each value's name (what the
// user types) and help text, in declaration order.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vantok::playground {

template <class E>
struct EnumValue {
  E value;
  std::string_view name;
  std::string_view help = {};
};

// A table that names each value of E once, in declaration order, up to
// E::Count (which is no value and has no name): a value added without its
// row fails the table's static_assert.
template <class E, std::size_t N>
constexpr bool names_each_value(const std::array<EnumValue<E>, N>& table) {
  if (N != static_cast<std::size_t>(E::Count)) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].value != static_cast<E>(i)) return false;
  }
  return true;
}

// Exact, case-sensitive; the first equal name wins.
template <class E, std::size_t N>
std::optional<E> parse_enum(const std::array<EnumValue<E>, N>& table, std::string_view text) {
  for (const auto& v : table) {
    if (v.name == text) return v.value;
  }
  return std::nullopt;
}

}  // namespace vantok::playground
