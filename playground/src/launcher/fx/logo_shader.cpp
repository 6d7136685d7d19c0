/*
 * Computes each pixel of the emblem from its position and the time alone, so equal arguments give
 * equal frames. Two soft waving bands, a spot of light crossing from left to right and a central
 * glow are summed per channel. The sum is then compressed and scaled to bytes.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "launcher/fx/effects.hpp"

namespace vantok::playground::launcher {

void logo_shader(std::size_t width, std::size_t height, double time, PackedColor a, PackedColor b, PixelBuffer& out) {
  out.resize(width * height * 3);
  // Comes after the resize, so an empty size leaves out empty, and before the divisions by height
  // and the indexing into out.
  if (width == 0 || height == 0) return;
  float t = static_cast<float>(time);
  if (!std::isfinite(t)) t = 0.0f;
  constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
  // The spot's horizontal position, one crossing every 3.125 s. fmod keeps the sign, so t = -1
  // gives -0.32, which the next line turns into 0.68.
  float ph = std::fmod(0.32f * t, 1.0f);
  if (ph < 0.0f) ph += 1.0f;
  const float cy = 0.5f + 0.24f * std::sin(kTau * 1.15f * ph - 2.1f * t);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const bool wide = aspect >= 3.0f;
  const float xs = wide ? 1.2f : 1.75f;
  const float f1 = wide ? 1.45f : 1.05f;
  // Scales horizontal distance to units of height, which keeps the spot round up to an aspect of
  // 4; beyond that it stretches sideways.
  const float hx = std::min(aspect, 4.0f);
  const float ca_[3]{red_of(a) / 255.0f, green_of(a) / 255.0f, blue_of(a) / 255.0f};
  const float cb_[3]{red_of(b) / 255.0f, green_of(b) / 255.0f, blue_of(b) / 255.0f};
  // A floor under every pixel, strongest in blue: with nothing else lit, blue still comes out at
  // about 22 of 255.
  constexpr float kBias[3]{0.028f, 0.042f, 0.088f};
  for (std::size_t r = 0; r < height; ++r) {
    const float v = (static_cast<float>(r) + 0.5f) / static_cast<float>(height);
    const float dy = v - 0.5f;
    for (std::size_t c = 0; c < width; ++c) {
      const float u = (static_cast<float>(c) + 0.5f) / static_cast<float>(width);
      const float ex = (u - 0.5f) * xs;
      const float r2 = ex * ex + (1.85f * dy) * (1.85f * dy);
      const float glow = std::exp(-1.8f * r2);
      const float ca = 0.5f + 0.25f * std::sin(f1 * kTau * u - 2.1f * t);
      const float cb = 0.5f + 0.23f * std::cos(f1 * 1.55f * kTau * u + 1.55f * t + 1.1f);
      // The band's centre swings between 0.25 and 0.75 of the height. The factor sets its width:
      // about 0.23 of the height away from the centre, the brightness is down to 37%.
      const float da = 4.4f * (v - ca);
      const float db = 4.8f * (v - cb);
      const float band_a = std::exp(-da * da);
      const float band_b = std::exp(-db * db);
      const float w3 = std::clamp(0.5f * std::sin(3.8f * u - 1.2f * t + 2.0f * dy) + 0.5f, 0.0f, 1.0f);
      const float hu = (u - ph) * hx;
      const float hv = v - cy;
      const float light = 0.16f * std::sqrt(band_a * band_b) + 0.36f * std::exp(-22.0f * (hu * hu + hv * hv));
      const float vignette = wide ? 1.0f : std::clamp(1.0f - 0.32f * r2, 0.42f, 1.0f);
      std::uint8_t* p = &out[(r * width + c) * 3];
      for (int k = 0; k < 3; ++k) {
        // c1 moves from a towards b as w3 rises while c2 moves from b towards a as it falls, so
        // the bands shift colour in opposite phase.
        const float c1 = ca_[k] + (cb_[k] - ca_[k]) * 0.45f * w3;
        const float c2 = cb_[k] + (ca_[k] - cb_[k]) * 0.4f * (1.0f - w3);
        const float m = 0.55f * ca_[k] + 0.45f * cb_[k];
        const float s = vignette * (light * (0.48f * c1 + 0.52f) + 0.72f * 0.24f * glow * m + 0.48f * band_b * c2 +
                                    0.62f * band_a * c1) +
                        kBias[k];
        // Compresses highlights instead of cutting them off early: s = 1 gives about 0.81, and
        // full brightness is reached only near s = 1.32.
        p[k] = channel_byte(255.0f * std::clamp(s / (0.24f * s + 1.0f), 0.0f, 1.0f));
      }
    }
  }
}

}  // namespace vantok::playground::launcher
