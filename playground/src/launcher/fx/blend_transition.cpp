/*
 * Mixes two RGB images into one frame of a slanted wipe that enters at the top left. Each pixel's
 * signed distance from a wavy front decides both its share of the new image and how much glow it
 * gets. Progress at or beyond either end skips this and copies one image.
 */
#include <algorithm>
#include <cmath>

#include "launcher/fx/effects.hpp"

namespace vantok::playground::launcher {
namespace {

// Copies what both hold; the rest of `out` is black.
void copy_common(const PixelBuffer& source, PixelBuffer& out) {
  const std::size_t n = std::min(source.size(), out.size());
  std::copy_n(source.begin(), n, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), std::uint8_t{0});
}

}  // namespace

void blend_transition(const PixelBuffer& from, const PixelBuffer& to, std::size_t width, std::size_t height, float p,
                      PackedColor accent, PixelBuffer& out) {
  out.resize(width * height * 3);
  // The finite test comes first because NaN fails every comparison; any non-finite p shows the
  // finished image.
  if (!std::isfinite(p) || p >= 1.0f) return copy_common(to, out);
  if (p <= 0.0f) return copy_common(from, out);
  const float c = 1.0f - p;
  // Glow strength over the wipe: 0 at both ends, 1 at p = 0.5, about 0.47 at p = 0.1.
  const float env = std::pow(std::clamp(4.0f * p * c, 0.0f, 1.0f), 0.75f);
  constexpr float kTint[3]{170.0f, 245.0f, 255.0f};
  const float g0[3]{static_cast<float>(red_of(accent)), static_cast<float>(green_of(accent)),
                    static_cast<float>(blue_of(accent))};
  float glow[3];
  for (int k = 0; k < 3; ++k) glow[k] = std::round(g0[k] + (kTint[k] - g0[k]) * 0.38f);
  // A faint mix over the whole image, growing to 0.12. It fills up the 0.88 that the front
  // contributes, so the two reach 1 together.
  const float o = 0.12f * (1.0f - c * c * c);
  // Runs from -0.18 to 1.18, so the front starts and ends off the image.
  const float front = 1.36f * (0.45f * (1.0f - c * c) + 0.55f * p) - 0.18f;
  for (std::size_t i = 0; i < height; ++i) {
    const float y = (static_cast<float>(i) + 0.5f) / static_cast<float>(height);
    const float row_wave = 0.22f * y + 0.052f * std::sin(9.5f * y - 8.2f * p);
    for (std::size_t k = 0; k < width; ++k) {
      const float x = (static_cast<float>(k) + 0.5f) / static_cast<float>(width);
      const float d = front - (0.78f * x + row_wave + 0.022f * std::cos(13.0f * x + 6.4f * p));
      // The soft edge spans 0.16 to each side: d = -0.16 gives 0, d = 0 gives 0.5, d = 0.16 gives
      // 1. The next line smooths that ramp.
      float f = std::clamp((d / 0.16f + 1.0f) * 0.5f, 0.0f, 1.0f);
      f = 0.88f * f * f * (3.0f - 2.0f * f);
      const float m = std::clamp(f + o, 0.0f, 1.0f);
      const float e = d / 0.054f;
      const float q = std::exp(-e * e) * env;
      const std::size_t at = (i * width + k) * 3;
      for (int ch = 0; ch < 3; ++ch) {
        const float a = at + ch < from.size() ? from[at + ch] : 0.0f;
        const float b = at + ch < to.size() ? to[at + ch] : 0.0f;
        float pixel = std::round(a + (b - a) * m);
        // The cubed term is white and fades faster than the tinted one, so it shows only at the
        // core of the front.
        if (q > 0.004f) pixel = pixel + q * 0.48f * glow[ch] + 255.0f * 0.24f * q * q * q;
        out[at + ch] = channel_byte(pixel);
      }
    }
  }
}

}  // namespace vantok::playground::launcher
