#include "common/monochrome_dot.hpp"

#include <array>

namespace vantok::playground {
namespace {

// At or below this luminance a dot is background and never lit; from
// kFull up it always is.
constexpr float kDark = 0.08f;
constexpr float kFull = 0.45f;

// The 4 x 4 Bayer matrix: neighbouring thresholds lie far apart, so a mid
// tone lights an even spread of dots.
constexpr std::array<std::array<int, 4>, 4> kBayer{{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

}  // namespace

bool monochrome_dot_lit(float r, float g, float b, std::size_t x, std::size_t y) {
  const float luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  if (!(luminance > kDark)) return false;
  const float level = (luminance - kDark) / (kFull - kDark);
  const float threshold = (static_cast<float>(kBayer[y % 4][x % 4]) + 0.5f) / 16.0f;
  return level >= threshold;
}

}  // namespace vantok::playground
