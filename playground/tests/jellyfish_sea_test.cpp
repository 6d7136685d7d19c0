/*
 * Checks the sea scene on its raster of float colours, without an app or a terminal. render_sea
 * fills a SeaRaster for a size and a time and sets its scale, the number of pixels in one scene
 * unit. jellyfish_motion and speck_x give positions in those units, so the tests multiply by the
 * scale to find the pixel to look at. Several tests reuse one raster across calls, which also
 * shows that a render does not depend on what the raster held before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "jellyfish/sea.hpp"

namespace vantok::playground::jellyfish {
namespace {

// One NaN or infinity would spread through the later averaging of pixels, so each channel is
// looked at.
bool all_finite(const SeaRaster& sea) {
  return std::all_of(sea.pixels.begin(), sea.pixels.end(), [](const ColorF& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
  });
}

TEST(JellyfishSea, WideRasterIsOneBandAsHighAsTheRaster) {
  SeaRaster sea;
  render_sea(sea, 224, 112, 0.0);
  EXPECT_EQ(sea.scale, 112.0f);
  EXPECT_EQ(sea.pixels.size(), 224u * 112u);
  // The third argument is the sea's width in scene units, here 224 / 112 = 2.
  const JellyMotion first = jellyfish_motion(0, 0.0f, 224.0f / sea.scale);
  EXPECT_FLOAT_EQ(first.pulse, 1.0f / 8.0f);
  EXPECT_FLOAT_EQ(first.centre_x, 1.42f);
  EXPECT_TRUE(all_finite(sea));
  // Glows add up past 1 where they overlap: nothing is clamped here.
  float brightest = 0.0f;
  for (const ColorF& p : sea.pixels) brightest = std::max({brightest, p[0], p[1], p[2]});
  EXPECT_GT(brightest, 1.0f);
}

TEST(JellyfishSea, TallRasterCentresItsBandAndLeavesOnlyBackgroundAround) {
  SeaRaster sea;
  render_sea(sea, 100, 200, 3.0);
  // Width is the limit in this shape: 100 pixels span 1.15 units, so one unit is about 86.96
  // pixels.
  const float scale = 100.0f / 1.15f;
  EXPECT_FLOAT_EQ(sea.scale, scale);
  // (200 - 86.96) / 2 = 56.52 is cut to row 56, and the band ends before row 56 + 86 = 142.
  const std::size_t band_top = static_cast<std::size_t>((200.0f - scale) / 2.0f);
  const std::size_t band_bottom = band_top + static_cast<std::size_t>(scale);
  // The water column's light at t = 3, as the scene defines it.
  const auto background_only = [&](std::size_t row) {
    // f is measured over the full 200 rows and not over the band, as the water column fills the
    // whole raster.
    const float f = static_cast<float>(row) / 200.0f;
    const float depth = 1.0f - f;
    for (std::size_t x = 0; x < 100; ++x) {
      const float u = static_cast<float>(x) / 100.0f;
      const float a = std::max(std::sin(17.0f * u + 2.5f * f + 0.6f * std::sin(0.36f)), 0.0f);
      const float b = std::max(std::sin(31.0f * u + 3.0f * f - 0.24f), 0.0f);
      const float c = depth * depth * (std::pow(a, 12.0f) + 0.5f * std::pow(b, 18.0f));
      const float v = std::max(1.0f - 1.8f * (u - 0.5f) * (u - 0.5f), 0.2f);
      const ColorF want{(0.012f * c + 0.008f) * v, (0.075f * c + 0.052f * depth + 0.024f) * v,
                          (0.1f * c + 0.075f * depth + 0.065f) * v};
      const ColorF& p = sea.pixels[row * 100 + x];
      for (int k = 0; k < 3; ++k) {
        // The tolerance leaves room for float rounding when the same formula is evaluated in
        // another order.
        if (std::abs(p[k] - want[k]) > 1e-5f) return false;
      }
    }
    return true;
  };
  // Outside the band only the glows' soft edges reach (a halo spreads 2.5
  // radii, up to 92 pixels here): the bottom rows past them hold only the
  // water column.
  for (std::size_t row = 190; row < 200; ++row) EXPECT_TRUE(background_only(row)) << "row " << row;
  bool band_has_more = false;
  for (std::size_t row = band_top; row < band_bottom; ++row) band_has_more = band_has_more || !background_only(row);
  EXPECT_TRUE(band_has_more);
}

TEST(JellyfishSea, SameArgumentsGiveTheSamePixelsWhateverCameBefore) {
  SeaRaster a, b;
  render_sea(a, 120, 60, 17.25);
  // This leaves b with another width, height and time, so any pixel or scale kept from it would
  // show in the exact comparison below.
  render_sea(b, 300, 11, 2.0);
  render_sea(b, 120, 60, 17.25);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(a.scale, b.scale);
}

TEST(JellyfishSea, ZeroSizesGiveAnEmptyRaster) {
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 50}, std::pair{50, 0}}) {
    SeaRaster sea;
    // The raster is filled first, so an empty result proves that the second call drops old pixels.
    // The scale falls back to 1, which keeps divisions by it defined.
    render_sea(sea, 10, 10, 1.0);
    render_sea(sea, w, h, 1.0);
    EXPECT_TRUE(sea.pixels.empty());
    EXPECT_EQ(sea.scale, 1.0f);
  }
}

TEST(JellyfishSea, SpecksLeaveAQuarterUnitPastTheRightAndReturnAtTheLeft) {
  const float extent = 2.0f;
  for (std::uint32_t k = 0; k < 12; ++k) {
    float previous = speck_x(k, 0.0f, extent);
    bool wrapped = false;
    for (float t = 0.5f; t < 400.0f; t += 0.5f) {
      const float x = speck_x(k, t, extent);
      ASSERT_GE(x, -0.25f);
      ASSERT_LT(x, extent + 0.25f);
      // A speck drifts right, so x falls only on a wrap. With an extent of 2 it leaves near 2.25
      // and returns near -0.25; both bounds together limit one half-second step to under 0.02
      // units.
      if (x < previous) {
        wrapped = true;
        EXPECT_GT(previous, extent + 0.25f - 0.01f);
        EXPECT_LT(x, -0.25f + 0.01f);
      }
      previous = x;
    }
    EXPECT_TRUE(wrapped);
  }
}

// The middle of each bell, where the motion puts it, is at least twice as
// bright as the whole sea on average (about 2.4 times or more).
TEST(JellyfishSea, EachBellOutshinesTheSea) {
  SeaRaster sea;
  for (const double t : {0.0, 8.0, 30.0, 61.5}) {
    render_sea(sea, 224, 112, t);
    const auto sum = [](const ColorF& p) { return p[0] + p[1] + p[2]; };
    float mean = 0.0f;
    for (const ColorF& p : sea.pixels) mean += sum(p);
    mean /= static_cast<float>(sea.pixels.size());
    for (std::size_t which = 0; which < 2; ++which) {
      const JellyMotion m = jellyfish_motion(which, static_cast<float>(t), 2.0f);
      const auto x = static_cast<std::size_t>(112.0f * m.centre_x);
      // Rows count downwards, so subtracting half of m.height moves up from centre_y into the
      // bell. The factor 112 is the scale of this raster.
      const auto y = static_cast<std::size_t>(112.0f * (m.centre_y - 0.5f * m.height));
      EXPECT_GT(sum(sea.pixels[y * 224 + x]), 2.0f * mean) << "jellyfish " << which << " at " << t;
    }
  }
}

}  // namespace
}  // namespace vantok::playground::jellyfish
