/*
 * Checks the parsers for numeric command arguments and the formatter that writes a double as plain
 * decimal text. Both parsers return either a value or an error whose display text is compared word
 * for word, so changing a message means changing these tables. The formatter is tested separately
 * from the parsers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/number_arg.hpp"

namespace vantok::playground {
namespace {

// Leading zeros stay decimal, and a minus sign is an error, not a wrapped value. The last case is
// 2^64, one more than the largest 64-bit value.
TEST(NumberArg, UnsignedAcceptsDigitsWithOnePlus) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
    std::string_view error;
  };
  for (const Case& c : {Case{"3", 3, ""}, Case{"+2", 2, ""}, Case{"007", 7, ""},
                        Case{"", std::nullopt, "cannot parse integer from empty string"},
                        Case{"+", std::nullopt, "invalid digit found in string"},
                        Case{"-", std::nullopt, "invalid digit found in string"},
                        Case{"-1", std::nullopt, "invalid digit found in string"},
                        Case{"++1", std::nullopt, "invalid digit found in string"},
                        Case{" 1", std::nullopt, "invalid digit found in string"},
                        Case{"18446744073709551616", std::nullopt, "number too large to fit in target type"}}) {
    const auto parsed = parse_unsigned_arg(c.text);
    // An empty value marks a row that must fail, and only then is its error text used.
    if (c.value) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(*parsed, *c.value);
    } else {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_EQ(parsed.error().display(), c.error);
    }
  }
}

TEST(NumberArg, FloatsReadDecimalsAndTheSpecialWords) {
  for (const auto& [text, value] : {std::pair{"7", 7.0}, std::pair{"+12.5", 12.5}, std::pair{"-0.5", -0.5},
                                    std::pair{".5", 0.5}, std::pair{"5.", 5.0}, std::pair{"1e2", 100.0},
                                    std::pair{"1E-1", 0.1}, std::pair{"-Infinity", -HUGE_VAL}, std::pair{"inf", HUGE_VAL},
                                    std::pair{"1e999", HUGE_VAL}}) {
    // Exact equality works because the expected literals are rounded to the same doubles. Overflow
    // is accepted: "1e999" becomes infinity.
    const auto parsed = parse_float_arg(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, value) << text;
  }
  ASSERT_TRUE(parse_float_arg("NaN"));
  // NaN is unequal to itself, so it cannot go in the table above.
  EXPECT_TRUE(std::isnan(*parse_float_arg("NaN")));
  // Stricter than strtod, which would take "0x10" and " 1" and stop early at the "s" of "7s". Here
  // the whole text must be a number.
  for (const std::string_view bad : {"", "7s", "0x10", " 1", "1 ", ".", "e5", "1e", "+-1", "nan(1)", "infinit"}) {
    EXPECT_FALSE(parse_float_arg(bad)) << bad;
  }
  EXPECT_EQ(parse_float_arg("").error().display(), "cannot parse float from empty string");
  EXPECT_EQ(parse_float_arg("x").error().display(), "invalid float literal");
}

// Small and large values are written out in full, so 1.25e-5 gives "0.0000125". Negative zero
// loses its sign, and 0.1 keeps the fewest digits that identify it.
TEST(NumberArg, ShortestDecimalNeverUsesAnExponent) {
  for (const auto& [value, text] : {std::pair{7.0, "7"}, std::pair{12.5, "12.5"}, std::pair{0.0, "0"},
                                    std::pair{-0.0, "0"}, std::pair{1e-7, "0.0000001"}, std::pair{86400.0, "86400"},
                                    std::pair{1e20, "100000000000000000000"}, std::pair{1.25e-5, "0.0000125"},
                                    std::pair{0.1, "0.1"}, std::pair{-2.5, "-2.5"}}) {
    EXPECT_EQ(shortest_decimal(value), text);
  }
}

}  // namespace
}  // namespace vantok::playground
