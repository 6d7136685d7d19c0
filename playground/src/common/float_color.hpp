#pragma once
// Colours as pictures compute them, in floating point. tui's backdrop keeps
// a float triple of its own: a library does not reach up into the playground.

#include <algorithm>
#include <array>

namespace vantok::playground {

// Named channels in the precision of the picture: the clockwork's float,
// the voxel's double.
template <class T>
struct BasicRgbf {
  T r = 0;
  T g = 0;
  T b = 0;

  friend constexpr BasicRgbf operator+(BasicRgbf a, BasicRgbf b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
  friend constexpr BasicRgbf operator*(BasicRgbf a, T k) { return {a.r * k, a.g * k, a.b * k}; }
  friend constexpr bool operator==(BasicRgbf, BasicRgbf) = default;

  // Each channel times k, kept within 0..255.
  constexpr BasicRgbf scaled(T k) const {
    return {std::clamp(r * k, T{0}, T{255}), std::clamp(g * k, T{0}, T{255}), std::clamp(b * k, T{0}, T{255})};
  }
};

// Float channels indexed 0..2, on the user's scale: the previews' 0..255,
// the sea's linear light.
using ColorF = std::array<float, 3>;

}  // namespace vantok::playground
