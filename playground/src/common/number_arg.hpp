#pragma once
// Numbers given on the command line, read strictly (the whole text, no
// spaces), and numbers printed back in their shortest decimal form.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace vantok::playground {

// Decimal digits with at most one leading '+'.
std::expected<std::uint64_t, Error> parse_unsigned_arg(std::string_view text);
// A decimal floating-point number with an optional sign and exponent, or
// inf, infinity or nan in any case.
std::expected<double, Error> parse_float_arg(std::string_view text);

// The shortest decimal text that reads back as `value`, without an
// exponent: 7 as "7", 12.5 as "12.5", 1e-7 as "0.0000001"; zero as "0",
// whatever its sign ("-0" given on a command line is still no time at all).
std::string shortest_decimal(double value);

}  // namespace vantok::playground
