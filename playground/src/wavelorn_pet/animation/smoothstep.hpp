#pragma once
// The ease the whale's motions share: 0 at 0, 1 at 1, flat at both ends.

namespace vantok::playground::wavelorn_pet {

constexpr double smoothstep(double u) { return u * u * (3.0 - 2.0 * u); }

}  // namespace vantok::playground::wavelorn_pet
