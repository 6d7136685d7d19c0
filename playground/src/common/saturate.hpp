#pragma once
// Float-to-integer conversions that are defined for every input: NaN gives
// 0, values past the range give its nearest end.

#include <cstdint>
#include <limits>

namespace vantok::playground {

template <class Int>
constexpr Int saturate_cast(double v) {
  if (v != v) return 0;
  constexpr Int lo = std::numeric_limits<Int>::min();
  constexpr Int hi = std::numeric_limits<Int>::max();
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<Int>(v);
}

}  // namespace vantok::playground
