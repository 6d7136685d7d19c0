#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "launcher/fx/effects.hpp"

namespace vantok::playground::launcher {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LauncherEffects, LerpRgb) {
  const PackedColor black = pack_rgb(0, 0, 0);
  const PackedColor white = pack_rgb(255, 255, 255);
  struct Case {
    float t;
    PackedColor want;
  };
  for (const Case c : {Case{0.5f, pack_rgb(128, 128, 128)}, Case{2.0f, white}, Case{-1.0f, black}, Case{kNaN, black},
                       Case{0.25f, pack_rgb(64, 64, 64)}}) {
    EXPECT_EQ(lerp_rgb(black, white, c.t), c.want) << c.t;
  }
  // The top byte is ignored.
  EXPECT_EQ(lerp_rgb(0xFF000000u | pack_rgb(10, 20, 30), pack_rgb(10, 20, 30), 0.0f), pack_rgb(10, 20, 30));
}

TEST(LauncherEffects, ColorWaveGlint) {
  EXPECT_EQ(color_wave(0.0f, 0.0, 0, 0), pack_rgb(6, 7, 7));
  EXPECT_EQ(color_wave(kNaN, std::numeric_limits<double>::infinity(), 0, 0), pack_rgb(6, 7, 7));
  // c = d: only the glint moves the colour, towards (236, 250, 255).
  const PackedColor c = pack_rgb(40, 80, 120);
  for (float x : {0.1f, 0.5f, 0.9f}) {
    const PackedColor got = color_wave(x, 1.3, c, c);
    EXPECT_GE(red_of(got), 40);
    EXPECT_LE(red_of(got), 236);
    EXPECT_GE(blue_of(got), 120);
  }
}

TEST(LauncherEffects, LogoShader) {
  PixelBuffer out(9, 1);
  logo_shader(8, 0, 1.0, pack_rgb(255, 0, 0), pack_rgb(0, 0, 255), out);
  EXPECT_TRUE(out.empty());
  logo_shader(8, 4, 1.0, pack_rgb(255, 0, 0), pack_rgb(0, 0, 255), out);
  ASSERT_EQ(out.size(), 8u * 4 * 3);
  // A narrow logo is vignetted: corners darker than the centre.
  const auto lum = [&](std::size_t x, std::size_t y) {
    const std::uint8_t* p = &out[(y * 8 + x) * 3];
    return p[0] + p[1] + p[2];
  };
  EXPECT_LT(lum(0, 0), std::max(lum(3, 1), lum(4, 2)));
  // Black accents still show the white light over the blue-leaning bias.
  PixelBuffer dark;
  logo_shader(2, 1, 0.0, 0, 0, dark);
  EXPECT_GT(dark[2], dark[1]);
  EXPECT_GT(dark[1], dark[0]);
  EXPECT_GT(dark[0], 0);
}

TEST(LauncherEffects, BlendTransitionEnds) {
  const PixelBuffer from(4 * 3 * 3, 10);
  const PixelBuffer to(4 * 3 * 3, 200);
  PixelBuffer out;
  blend_transition(from, to, 4, 3, 0.0f, 0, out);
  EXPECT_EQ(out, from);
  blend_transition(from, to, 4, 3, 1.0f, 0, out);
  EXPECT_EQ(out, to);
  blend_transition(from, to, 4, 3, kNaN, 0, out);
  EXPECT_EQ(out, to);
  // Different lengths: the common part is copied, the rest is black.
  const PixelBuffer short_to(6, 200);
  blend_transition(from, short_to, 4, 3, 1.0f, 0, out);
  ASSERT_EQ(out.size(), 36u);
  EXPECT_EQ(out[5], 200);
  EXPECT_EQ(out[6], 0);
  // Halfway the top left has turned, the bottom right has not.
  PixelBuffer f2(40 * 30 * 3, 10), t2(40 * 30 * 3, 200);
  blend_transition(f2, t2, 40, 30, 0.5f, pack_rgb(255, 0, 0), out);
  EXPECT_GE(out[0], 180);
  EXPECT_LE(out[(29 * 40 + 39) * 3], 40);
}

}  // namespace
}  // namespace vantok::playground::launcher
