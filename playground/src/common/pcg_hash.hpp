#pragma once
// The seeded unit values every animated scene draws its fixed randomness
// from: the same index always gives the same value in [0, 1].

#include <cstdint>

namespace vantok::playground {

// The 32-bit PCG RXS-M-XS output of state `s`, scaled to [0, 1] (1 included,
// after rounding to f32).
constexpr float pcg_hash01(std::uint32_t s) {
  std::uint32_t x = s ^ (s >> ((s >> 28) + 4));
  x *= 277803737u;
  x ^= x >> 22;
  return static_cast<float>(x) * 0x1p-32f;
}

// The unit value of index `n`: one LCG step from `n`, then the hash.
constexpr float unit_hash(std::uint32_t n) { return pcg_hash01(n * 747796405u + 2891336453u); }

}  // namespace vantok::playground
