#pragma once
// Colours as the picture computes them: RGB channels of f64 in 0..255.

#include <algorithm>
#include <cstdint>

#include <vantok/render/style.hpp>

namespace vantok::playground::voxel {

struct Rgbf {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;

  friend constexpr Rgbf operator+(Rgbf a, Rgbf b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
  friend constexpr Rgbf operator*(Rgbf a, double k) { return {a.r * k, a.g * k, a.b * k}; }
  friend constexpr bool operator==(Rgbf, Rgbf) = default;

  // Each channel times k, kept within 0..255.
  constexpr Rgbf scaled(double k) const {
    return {std::clamp(r * k, 0.0, 255.0), std::clamp(g * k, 0.0, 255.0), std::clamp(b * k, 0.0, 255.0)};
  }
};

// a x (1 - k) + b x k.
constexpr Rgbf mix(Rgbf a, Rgbf b, double k) { return b * k + a * (1.0 - k); }

// Clamped to 0..255 and truncated; NaN becomes 0.
constexpr render::Rgb to_rgb8(Rgbf c) {
  const auto channel = [](double v) -> std::uint8_t { return v > 0.0 ? (v < 255.0 ? static_cast<std::uint8_t>(v) : 255) : 0; };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

}  // namespace vantok::playground::voxel
