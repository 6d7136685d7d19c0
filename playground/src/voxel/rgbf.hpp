#pragma once
// Colours as the picture computes them: RGB channels of f64 in 0..255.

#include <algorithm>
#include <cstdint>

#include <vantok/render/style.hpp>

#include "common/float_color.hpp"

namespace vantok::playground::voxel {

// Double, as the voxel's geometry.
using Rgbf = BasicRgbf<double>;

// a x (1 - k) + b x k.
constexpr Rgbf mix(Rgbf a, Rgbf b, double k) { return b * k + a * (1.0 - k); }

// Clamped to 0..255 and truncated; NaN becomes 0.
constexpr render::Rgb to_rgb8(Rgbf c) {
  const auto channel = [](double v) -> std::uint8_t { return v > 0.0 ? (v < 255.0 ? static_cast<std::uint8_t>(v) : 255) : 0; };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

}  // namespace vantok::playground::voxel
