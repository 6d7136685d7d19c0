#pragma once
// The previews' pixel buffer: RGB byte triples, row-major, and the rules by
// which computed light becomes a byte.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "launcher/packed_color.hpp"

namespace vantok::playground::launcher {

using PixelBuffer = std::vector<std::uint8_t>;

// A value on the 0..255 scale rounded half away from zero and clamped; NaN is 0.
inline std::uint8_t channel_byte(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 255.0f) return 255;
  return static_cast<std::uint8_t>(std::round(c));
}

// A value on the 0..1 scale as a byte by the same rule.
inline std::uint8_t unit_byte(float c) { return channel_byte(std::clamp(c, 0.0f, 1.0f) * 255.0f); }

// A bounds-checked view of one W × H buffer.
struct PixelView {
  std::span<std::uint8_t> bytes;
  std::size_t width = 0;
  std::size_t height = 0;

  std::uint8_t* at(std::size_t x, std::size_t y) const { return bytes.data() + (y * width + x) * 3; }
};

}  // namespace vantok::playground::launcher
