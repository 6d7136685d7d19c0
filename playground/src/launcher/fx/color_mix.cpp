/*
 * Blends packed colours channel by channel in float and packs the result again. lerp_rgb mixes by
 * a given share, while color_wave derives its share from position and time and then pulls the
 * result towards near-white.
 */
#include <algorithm>
#include <cmath>

#include "launcher/fx/effects.hpp"

namespace vantok::playground::launcher {
namespace {

// Channel k sits in bits 8k to 8k + 7: for 0x030201, k = 1 gives 2. The order must match
// pack_rgb's arguments.
float channel(PackedColor c, int k) { return static_cast<float>((c >> (8 * k)) & 0xFFu); }

PackedColor pack(float r, float g, float b) { return pack_rgb(channel_byte(r), channel_byte(g), channel_byte(b)); }

}  // namespace

PackedColor lerp_rgb(PackedColor a, PackedColor b, float t) {
  t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
  const auto mix = [&](int k) { return channel(a, k) + (channel(b, k) - channel(a, k)) * t; };
  return pack(mix(0), mix(1), mix(2));
}

PackedColor color_wave(float x, double time, PackedColor c, PackedColor d) {
  if (!std::isfinite(x)) x = 0.0f;
  float t = static_cast<float>(time);
  if (!std::isfinite(t)) t = 0.0f;
  // The weights add up to 1, so w stays within 0..1. The time terms have opposite signs, so the
  // two waves travel in opposite directions.
  float w = 0.64f * (0.5f * std::sin(4.2f * x - 1.45f * t) + 0.5f) +
            0.36f * (0.5f * std::sin(7.6f * x + 0.92f * t + 1.35f) + 0.5f);
  // w == w fails only for NaN, which arises when a huge finite x overflows inside a sine.
  w = w == w ? std::clamp(w, 0.0f, 1.0f) : 0.0f;
  const float g = 0.5f * std::sin(3.1f * x - 2.15f * t + 0.4f) + 0.5f;
  // The sixth power leaves only narrow crests: g = 1 gives 0.24, g = 0.5 about 0.004.
  float glint = std::min(0.24f * std::pow(g, 6.0f), 1.0f);
  if (!std::isfinite(glint)) glint = 0.0f;
  constexpr float kTarget[3]{236.0f, 250.0f, 255.0f};
  float out[3];
  for (int k = 0; k < 3; ++k) {
    const float base = channel(c, k) + (channel(d, k) - channel(c, k)) * w;
    out[k] = base + (kTarget[k] - base) * glint;
  }
  return pack(out[0], out[1], out[2]);
}

}  // namespace vantok::playground::launcher
