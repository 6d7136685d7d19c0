/*
 * Turns command-line text into numbers and numbers back into plain decimal text. Both parsers
 * check the whole text against a strict grammar before a library conversion sees it, so spaces,
 * hexadecimal forms and trailing characters come back as errors. The printer works the other way:
 * it takes fmt's shortest form and rewrites an exponent as positional digits.
 */
#include "common/number_arg.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

namespace vantok::playground {
namespace {

Error parse_error(std::string text) { return Error::message(std::move(text)); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `lower` must already be lower case, since only `text` is folded. The sizes are compared first
// because std::equal reads as many characters of `lower` as `text` has.
bool equals_folded(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// Digits with an optional fraction and exponent: what from_chars may read
// once signs and the special words are handled.
bool is_decimal_literal(std::string_view t) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  // At least one digit is needed on either side of the point: "5." and ".5" pass, "." does not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == start) return false;
  }
  return i == t.size();
}

}  // namespace

std::expected<std::uint64_t, Error> parse_unsigned_arg(std::string_view text) {
  if (text.empty()) return std::unexpected(parse_error("cannot parse integer from empty string"));
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) {
    return std::unexpected(parse_error("invalid digit found in string"));
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Only digits are left here, so a failure means overflow: 18446744073709551616, one past the
  // largest 64-bit value, is refused.
  if (ec != std::errc{} || end != digits.data() + digits.size()) {
    return std::unexpected(parse_error("number too large to fit in target type"));
  }
  return value;
}

std::expected<double, Error> parse_float_arg(std::string_view text) {
  if (text.empty()) return std::unexpected(parse_error("cannot parse float from empty string"));
  std::string_view body = text;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  double value = 0.0;
  if (equals_folded(body, "inf") || equals_folded(body, "infinity")) {
    value = HUGE_VAL;
  } else if (equals_folded(body, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else if (is_decimal_literal(body)) {
    // Out-of-range literals round to infinity or zero, as a reader of
    // decimal text expects; from_chars reports them instead.
    const std::string owned(body);
    // strtod alone would also accept leading spaces and hexadecimal; the literal check has ruled
    // both out. It needs a terminated string, hence the copy.
    value = std::strtod(owned.c_str(), nullptr);
  } else {
    return std::unexpected(parse_error("invalid float literal"));
  }
  return negative ? -value : value;
}

std::string shortest_decimal(double value) {
  if (value == 0.0) return "0";
  std::string text = fmt::format("{}", value);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  // Expand d.ddde±N into positional digits.
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string mantissa = text.substr(0, e);
  std::string sign;
  if (!mantissa.empty() && mantissa.front() == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  const std::size_t dot = mantissa.find('.');
  std::string digits = mantissa;
  int point = static_cast<int>(mantissa.size());
  if (dot != std::string::npos) {
    digits.erase(dot, 1);
    point = static_cast<int>(dot);
  }
  // `point` counts the digits before the decimal point once the exponent is applied. For 1e-07 it
  // is 1 - 7 = -6, so six zeros follow "0." and then the 1; for 1.5e+20 it is 1 + 20 = 21, so 19
  // zeros follow the digits 15.
  point += exponent;
  if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (point >= static_cast<int>(digits.size())) {
    return sign + digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  }
  return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

}  // namespace vantok::playground
