/*
 * Draws on small in-memory canvases and compares the bytes with blends worked out by hand. Canvas
 * owns the RGB bytes and lends them to the drawing functions as a view; at reads a pixel back and
 * changed counts the pixels that no longer hold the fill. The cases centre on limits: alpha
 * outside 0..1, shapes cut by an edge, windows too small for an interior, and times at which the
 * cursor shows or hides.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "launcher/scenes/draw_helpers.hpp"

namespace vantok::playground::launcher {
namespace {

struct Canvas {
  std::size_t width;
  std::size_t height;
  PixelBuffer bytes;
  Canvas(std::size_t w, std::size_t h, std::uint8_t fill = 100) : width(w), height(h), bytes(w * h * 3, fill) {}
  PixelView view() { return {bytes, width, height}; }
  std::array<std::uint8_t, 3> at(std::size_t x, std::size_t y) const {
    const std::uint8_t* p = &bytes[(y * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Counts pixels, not bytes: a pixel with one differing channel adds one. The fill passed here
  // must equal the constructor's, or untouched pixels count as changed.
  std::size_t changed(std::uint8_t fill = 100) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) n += bytes[i] != fill || bytes[i + 1] != fill || bytes[i + 2] != fill;
    return n;
  }
};

using Rgb3 = std::array<std::uint8_t, 3>;

TEST(LauncherDrawHelpers, FractionToPixelRoundsHalfAwayAndSaturates) {
  EXPECT_EQ(fraction_to_pixel(0.25f, 10), 3);   // 2.5 → 3
  EXPECT_EQ(fraction_to_pixel(-0.25f, 10), -3);
  EXPECT_EQ(fraction_to_pixel(std::numeric_limits<float>::quiet_NaN(), 10), 0);
  EXPECT_EQ(fraction_to_pixel(std::numeric_limits<float>::infinity(), 10), std::numeric_limits<std::int64_t>::max());
}

TEST(LauncherDrawHelpers, BlendRectClampsAlphaAndClipsTheRectangle) {
  struct Case {
    const char* name;
    float x, y, w, h, alpha;
    std::size_t changed;
    Rgb3 inside;
  };
  // On the 10 × 10 canvas half a side is 5 pixels, so an uncut rectangle covers 25. The cut one
  // starts at 0.8 · 10 = 8 and would end at 17; only columns and rows 8 and 9 remain, which makes
  // 4. Half alpha gives (100 + 200) / 2 = 150 in red.
  const Case cases[]{
      {"alpha above one paints the colour", 0.0f, 0.0f, 0.5f, 0.5f, 1.5f, 25, {200, 0, 50}},
      {"negative alpha changes nothing", 0.0f, 0.0f, 0.5f, 0.5f, -1.0f, 0, {100, 100, 100}},
      {"half alpha mixes", 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 25, {150, 50, 75}},
      {"cut at the right and bottom edges", 0.8f, 0.8f, 0.9f, 0.9f, 1.0f, 4, {200, 0, 50}},
      {"negative end draws nothing", -0.5f, 0.0f, 0.2f, 1.0f, 1.0f, 0, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    Canvas canvas(10, 10);
    blend_rect(canvas.view(), c.x, c.y, c.w, c.h, {200, 0, 50}, c.alpha);
    EXPECT_EQ(canvas.changed(), c.changed) << c.name;
    // The cut rectangle lies at the far corner, so it is probed at (9, 9) and the others at (0,
    // 0).
    const std::size_t px = c.x > 0.5f ? 9 : 0;
    EXPECT_EQ(canvas.at(px, px), c.inside) << c.name;
  }
}

TEST(LauncherDrawHelpers, GlowSkipsWeakSpotsAndReachesFromOutside) {
  struct Case {
    const char* name;
    float cx, cy, radius, intensity;
    bool lit;
  };
  const Case cases[]{
      {"radius 0", 0.5f, 0.5f, 0.0f, 1.0f, false},
      {"intensity 0.01", 0.5f, 0.5f, 0.2f, 0.01f, false},
      {"centre outside still reaches in", -0.05f, 0.5f, 0.2f, 1.0f, true},
      {"tiny radius spreads over 0.75 px", 0.55f, 0.55f, 0.0001f, 1.0f, true},
  };
  for (const Case& c : cases) {
    Canvas canvas(20, 20, 0);
    add_glow(canvas.view(), c.cx, c.cy, c.radius, pack_rgb(255, 128, 0), c.intensity);
    EXPECT_EQ(canvas.changed(0) > 0, c.lit) << c.name;
  }
  // The tiny spot: centre (11, 11), r = 0.75: pixel (11, 11) is 0.5 px off in
  // x and y, g = exp(−0.5 / 0.5625).
  Canvas tiny(20, 20, 0);
  add_glow(tiny.view(), 0.55f, 0.55f, 0.0001f, pack_rgb(255, 128, 0), 1.0f);
  const double g = std::exp(-0.5 / 0.5625);
  // The centre of pixel (10, 10) is 10.5, as far from 11 as the 11.5 of pixel (11, 11), so both
  // get g ≈ 0.411: red 105, green 53.
  EXPECT_EQ(tiny.at(10, 10), (Rgb3{static_cast<std::uint8_t>(std::lround(255 * g)),
                                   static_cast<std::uint8_t>(std::lround(128 * g)), 0}));
  // Beyond ±2.2 radii nothing is touched: r = 0.75 → reach 2 around the centre.
  EXPECT_EQ(tiny.at(14, 11), (Rgb3{0, 0, 0}));
}

TEST(LauncherDrawHelpers, WindowTitleRowsAndDots) {
  constexpr std::uint8_t kFill = 100;
  const ColorF body{0, 0, 0};
  const ColorF border{255, 255, 255};
  const ColorF tint{255, 0, 0};
  // Border: 0.15 · 100 + 0.85 · 255 = 231.75 → 232. Title: 0.7·100 + 0.3·255 = 146.5 → 147,
  // then 0.35 · 147 = 51.45 → 51 (red); green 70 → 24.5 → 25. Body: 22.
  const Rgb3 edge{232, 232, 232};
  const Rgb3 title{51, 25, 25};
  const Rgb3 plain{22, 22, 22};
  struct Case {
    const char* name;
    std::size_t w, h;
    std::size_t title_rows;
  };
  // The title grows with the window but stops at three rows: 18 and 30 high give the same.
  const Case cases[]{{"5 high", 12, 5, 1}, {"12 high", 12, 12, 2}, {"18 high", 12, 18, 3}, {"30 high", 12, 30, 3}};
  for (const Case& c : cases) {
    Canvas canvas(c.w, c.h, kFill);
    draw_window(canvas.view(), 0.0f, 0.0f, 1.0f, 1.0f, body, border, tint);
    EXPECT_EQ(canvas.at(0, 0), edge) << c.name;
    // The first and last rows are border. Column 1 is used because it lies inside the border and
    // left of the dots, which begin at column 2.
    for (std::size_t row = 1; row + 1 < c.h; ++row) {
      EXPECT_EQ(canvas.at(1, row), row <= c.title_rows ? title : plain) << c.name << " row " << row;
    }
  }
  {
    // A tenth of 10 pixels is a single column or row, and such a window is skipped whole, border
    // included.
    Canvas one(10, 10, kFill);
    draw_window(one.view(), 0.0f, 0.0f, 0.1f, 1.0f, body, border, tint);
    EXPECT_EQ(one.changed(kFill), 0u) << "one pixel wide";
    draw_window(one.view(), 0.0f, 0.0f, 1.0f, 0.1f, body, border, tint);
    EXPECT_EQ(one.changed(kFill), 0u) << "one pixel high";
  }
  {
    Canvas two(2, 2, kFill);
    draw_window(two.view(), 0.0f, 0.0f, 1.0f, 1.0f, body, border, tint);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(two.at(i % 2, i / 2), edge) << "2 × 2 is all border";
  }
  // Dots on row 1 at columns 2, 4, 6, each when the next column is left of x1.
  for (std::size_t w : {7u, 8u}) {
    Canvas canvas(w, 12, kFill);
    draw_window(canvas.view(), 0.0f, 0.0f, 1.0f, 1.0f, body, border, tint);
    EXPECT_NE(canvas.at(2, 1), title);
    EXPECT_NE(canvas.at(4, 1), title);
    // Column 6 of a 7-wide window is its right border, left as the border.
    const Rgb3 third = canvas.at(6, 1);
    EXPECT_EQ(third != title && third != edge, w >= 8) << w;
  }
}

TEST(LauncherDrawHelpers, ShellBackdropNeedsFourteenByTen) {
  // Each size fails one limit alone: 13 is too narrow though 20 is high enough, and 9 is too low
  // though 30 is wide enough.
  for (auto [w, h] : {std::pair{13u, 20u}, std::pair{30u, 9u}}) {
    Canvas canvas(w, h, 0);
    draw_shell_backdrop(canvas.view(), 1.0f);
    EXPECT_EQ(canvas.changed(0), 0u) << w << " × " << h;
  }
  Canvas canvas(14, 10, 0);
  draw_shell_backdrop(canvas.view(), 1.0f);
  EXPECT_GT(canvas.changed(0), 0u);
  // Dots at row min(10 / 9, 3) = 1, columns 2, 4, 6: 0.42 · (210, 95, 110).
  EXPECT_EQ(canvas.at(2, 1), (Rgb3{88, 40, 46}));
}

TEST(LauncherDrawHelpers, CursorBlinksWithTheSine) {
  // 100 × 50: line 4 sits on row round(0.74 · 50) = 37, the cursor at column 26.
  const auto cursor = [](float t) {
    // On a black canvas a blend leaves alpha · colour, so the expected bytes are simple products.
    Canvas canvas(100, 50, 0);
    draw_shell_backdrop(canvas.view(), t);
    return canvas.at(26, 37);
  };
  const float hidden = (1.5f * 3.14159265f) / 2.2f;  // sin = −1
  const float shown = (0.5f * 3.14159265f) / 2.2f;   // sin = 1
  // Black also proves that nothing else of the backdrop covers this pixel.
  EXPECT_EQ(cursor(hidden), (Rgb3{0, 0, 0}));
  EXPECT_EQ(cursor(shown), (Rgb3{78, 155, 146}));  // 0.62 · (125, 250, 235)
}

}  // namespace
}  // namespace vantok::playground::launcher
