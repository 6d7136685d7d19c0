/*
 * Decides what an unquoted YAML 1.1 scalar stands for by its spelling. resolve_plain_scalar tries
 * null, the boolean words, the integer form and the float form in turn, and what fits none stays a
 * string. For integers it strips the sign and integer_magnitude picks the base, relying on the
 * regular expression to have let through only digits valid for it.
 */
#include "wavelorn_pet/commands/yaml_scalar.hpp"

#include <array>
#include <regex>

namespace vantok::playground::wavelorn_pet {
namespace {

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (const std::string_view w : words) {
    if (text == w) return true;
  }
  return false;
}

bool matches(const std::regex& re, std::string_view text) {
  return std::regex_match(text.begin(), text.end(), re);
}

// Digits in `base` with '_' separators; nothing when the value passes 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view digits, unsigned base) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c == '_') continue;
    // Setting bit 0x20 lowers a letter, so 'F' becomes 'f' and gives 15. Characters aren't checked
    // here.
    const unsigned d = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
    // Tested before multiplying, as the unsigned product would wrap silently.
    if (value > (UINT64_MAX - d) / base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

// "1:30:05" counts in base 60.
std::optional<std::uint64_t> sexagesimal_value(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    // On the last part `colon` is npos; substr cuts the huge count to what is left.
    const auto part = digits_value(text.substr(start, colon - start), 10);
    if (!part || value > (UINT64_MAX - *part) / 60) return std::nullopt;
    // For "1:30:05" the value goes 1, 90, 5405.
    value = value * 60 + *part;
    if (colon == std::string_view::npos) return value;
    start = colon + 1;
  }
}

std::optional<std::uint64_t> integer_magnitude(std::string_view body) {
  if (body.starts_with("0b")) return digits_value(body.substr(2), 2);
  if (body.starts_with("0x")) return digits_value(body.substr(2), 16);
  if (body.find(':') != std::string_view::npos) return sexagesimal_value(body);
  // The prefixes have to be tested first, as they also begin with 0. `010` is 8, and a lone `0`
  // falls through to base 10.
  if (body.size() > 1 && body[0] == '0') return digits_value(body.substr(1), 8);
  return digits_value(body, 10);
}

}  // namespace

bool is_yaml_null(std::string_view plain) { return is_one_of(plain, {"", "~", "null", "Null", "NULL"}); }

PlainScalar resolve_plain_scalar(std::string_view plain) {
  static const std::regex integer(
      "[-+]?(0b[01_]+|0[0-7_]+|0|[1-9][0-9_]*|0x[0-9a-fA-F_]+|[1-9][0-9_]*(:[0-5]?[0-9])+)");
  static const std::regex floating(
      "[-+]?([0-9][0-9_]*)?\\.[0-9.]*([eE][-+][0-9]+)?|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*|"
      "[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)");
  PlainScalar s;
  if (is_yaml_null(plain)) {
    s.kind = PlainScalar::Kind::Null;
  } else if (is_one_of(plain, {"y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"})) {
    s.kind = PlainScalar::Kind::Bool;
    s.boolean = true;
  } else if (is_one_of(plain, {"n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"})) {
    s.kind = PlainScalar::Kind::Bool;
  } else if (matches(integer, plain)) {
    s.kind = PlainScalar::Kind::Int;
    // `plain` isn't empty here, since an empty scalar was taken as null above.
    s.negative = plain[0] == '-';
    const bool signed_form = plain[0] == '-' || plain[0] == '+';
    s.magnitude = integer_magnitude(plain.substr(signed_form ? 1 : 0));
    // `-0` becomes plain 0, so read_version, which refuses negative numbers, takes it.
    if (s.magnitude && *s.magnitude == 0) s.negative = false;
  } else if (matches(floating, plain)) {
    s.kind = PlainScalar::Kind::Float;
  }
  return s;
}

}  // namespace vantok::playground::wavelorn_pet
