/*
 * Paints rectangles, glows, a small window and a shell picture straight into the pixels of a view.
 * Each primitive mixes with what is already there, so the caller's order of calls decides what
 * lies on top. Fractions become signed 64-bit pixel positions through saturating conversions and
 * are limited to the buffer before they index it, which lets shapes hang over an edge. No state is
 * kept between calls: the shell's movement comes from the time passed in alone.
 */
#include "launcher/scenes/draw_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "common/saturate.hpp"

namespace vantok::playground::launcher {
namespace {

// p · keep + c · (1 − keep), each channel rounded and clamped.
void mix_pixel(std::uint8_t* p, float keep, ColorF c) {
  for (int k = 0; k < 3; ++k) p[k] = channel_byte(p[k] * keep + c[k] * (1.0f - keep));
}

// The upper limit is size itself, not the last pixel, because the results serve as exclusive ends.
// A shape wholly beyond the edge thus becomes an empty range.
std::int64_t clamp_pixel(std::int64_t v, std::size_t size) {
  return std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(size));
}

// trunc(f · size) saturating, 0 for NaN.
std::int64_t fraction_trunc(float f, std::size_t size) {
  // Used for the text segments and the cursor, where fraction_to_pixel would round: 0.14 of 40
  // pixels is 5 here and 6 there.
  return saturate_cast<std::int64_t>(std::trunc(f * static_cast<float>(size)));
}

struct ShellSegment {
  float from;
  float to;
  ColorF colour;
};

constexpr std::array<float, 5> kLineRows{0.24f, 0.36f, 0.48f, 0.6f, 0.74f};
// One row of segments for each entry of kLineRows. Lines with two segments are filled up with one
// from 0 to 0, whose empty range draws nothing.
constexpr std::array<std::array<ShellSegment, 3>, 5> kLines{{
    {{{0.07f, 0.11f, {90, 235, 210}}, {0.14f, 0.30f, {110, 175, 240}}, {0.33f, 0.45f, {155, 130, 235}}}},
    {{{0.10f, 0.22f, {95, 165, 225}}, {0.25f, 0.38f, {88, 220, 195}}, {0, 0, {}}}},
    {{{0.07f, 0.11f, {90, 235, 210}}, {0.14f, 0.27f, {230, 180, 115}}, {0.30f, 0.41f, {115, 175, 235}}}},
    {{{0.10f, 0.25f, {145, 140, 235}}, {0.28f, 0.36f, {95, 215, 225}}, {0, 0, {}}}},
    {{{0.07f, 0.11f, {98, 245, 210}}, {0.14f, 0.24f, {120, 190, 245}}, {0, 0, {}}}},
}};

}  // namespace

std::int64_t fraction_to_pixel(float f, std::size_t size) {
  return saturate_cast<std::int64_t>(std::round(f * static_cast<float>(size)));
}

void blend_rect(PixelView view, float x, float y, float w, float h, ColorF colour, float alpha) {
  const std::int64_t x0 = clamp_pixel(fraction_to_pixel(x, view.width), view.width);
  const std::int64_t y0 = clamp_pixel(fraction_to_pixel(y, view.height), view.height);
  // The far edge is rounded from x + w as a whole, not from the width alone: 0.28 + 0.44 of 100
  // pixels ends at 72. It has no lower limit, as a negative end is caught by the test below.
  const std::int64_t x1 = std::min(fraction_to_pixel(x + w, view.width), static_cast<std::int64_t>(view.width));
  const std::int64_t y1 = std::min(fraction_to_pixel(y + h, view.height), static_cast<std::int64_t>(view.height));
  if (x0 >= x1 || y0 >= y1) return;
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  for (std::int64_t py = y0; py < y1; ++py) {
    for (std::int64_t px = x0; px < x1; ++px) {
      std::uint8_t* p = view.at(static_cast<std::size_t>(px), static_cast<std::size_t>(py));
      for (int k = 0; k < 3; ++k) p[k] = channel_byte(p[k] * (1.0f - a) + colour[k] * a);
    }
  }
}

void add_glow(PixelView view, float cx, float cy, float radius, PackedColor colour, float intensity) {
  // Negated comparisons, so a NaN radius or intensity draws nothing either.
  if (!(radius > 0.0f) || !(intensity > 0.01f)) return;
  // At least 0.75 pixel, so that a small glow does not vanish between pixel centres in a small
  // buffer.
  const float r = std::max(radius * static_cast<float>(std::min(view.width, view.height)), 0.75f);
  // At 2.2 radii the Gaussian is down to about 0.008, under the 0.01 cut-off for any intensity up
  // to 1. A radius of 2.2 pixels gives a reach of 5.
  const std::int64_t reach = saturate_cast<std::int64_t>(std::ceil(2.2f * r));
  const float px = cx * static_cast<float>(view.width);
  const float py = cy * static_cast<float>(view.height);
  const auto range = [reach](float centre, std::size_t size) {
    // The centre may lie outside the buffer: only the range is limited, so the part of the glow
    // that reaches in is still drawn.
    const std::int64_t lo = std::max<std::int64_t>(saturate_cast<std::int64_t>(std::floor(centre)) - reach, 0);
    const std::int64_t hi = std::min<std::int64_t>(saturate_cast<std::int64_t>(std::ceil(centre)) + reach + 1,
                                                   static_cast<std::int64_t>(size));
    return std::pair{lo, hi};
  };
  const auto [x0, x1] = range(px, view.width);
  const auto [y0, y1] = range(py, view.height);
  const ColorF c{static_cast<float>(red_of(colour)), static_cast<float>(green_of(colour)),
                 static_cast<float>(blue_of(colour))};
  const float inv_r2 = 1.0f / (r * r);
  for (std::int64_t y = y0; y < y1; ++y) {
    // Measured from the pixel's centre, hence the half.
    const float ddy = static_cast<float>(y) + 0.5f - py;
    for (std::int64_t x = x0; x < x1; ++x) {
      const float ddx = static_cast<float>(x) + 0.5f - px;
      const float g = intensity * std::exp(-(ddx * ddx + ddy * ddy) * inv_r2);
      if (!(g > 0.01f)) continue;
      std::uint8_t* p = view.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
      for (int k = 0; k < 3; ++k) p[k] = channel_byte(p[k] + g * c[k]);
    }
  }
}

void draw_window(PixelView view, float x, float y, float w, float h, ColorF body, ColorF border, ColorF title_tint) {
  const std::int64_t x0 = clamp_pixel(fraction_to_pixel(x, view.width), view.width);
  const std::int64_t x1 = clamp_pixel(fraction_to_pixel(x + w, view.width), view.width);
  const std::int64_t y0 = clamp_pixel(fraction_to_pixel(y, view.height), view.height);
  const std::int64_t y1 = clamp_pixel(fraction_to_pixel(y + h, view.height), view.height);
  // At least two pixels each way. The dots at the end rely on it, since they write to row y0 + 1.
  if (!(x0 + 1 < x1 && y0 + 1 < y1)) return;
  // One title row below 12 pixels of height, two from 12 and three from 18.
  const std::int64_t title_rows = y1 - y0 < 6 ? 1 : std::min<std::int64_t>((y1 - y0) / 6, 3);
  for (std::int64_t py = y0; py < y1; ++py) {
    const bool edge_row = py == y0 || py == y1 - 1;
    const bool title_row = py >= y0 + 1 && py <= y0 + title_rows;
    for (std::int64_t px = x0; px < x1; ++px) {
      std::uint8_t* p = view.at(static_cast<std::size_t>(px), static_cast<std::size_t>(py));
      if (edge_row || px == x0 || px == x1 - 1) {
        mix_pixel(p, 0.15f, border);
      } else if (title_row) {
        // Two mixes in turn: the tint goes on first and the body over it. About 24 % of the
        // picture beneath, 11 % tint and 65 % body remain.
        mix_pixel(p, 0.7f, title_tint);
        mix_pixel(p, 0.35f, body);
      } else {
        mix_pixel(p, 0.22f, body);
      }
    }
  }
  constexpr std::array<ColorF, 3> dots{{{242, 110, 128}, {248, 198, 96}, {106, 228, 154}}};
  for (std::int64_t i = 0; i < 3; ++i) {
    const std::int64_t column = x0 + 2 + 2 * i;
    // A dot that would land on the right border or beyond is left out, so a narrow window shows
    // fewer than three.
    if (column + 1 < x1) mix_pixel(view.at(static_cast<std::size_t>(column), static_cast<std::size_t>(y0 + 1)), 0.08f, dots[i]);
  }
}

void draw_shell_backdrop(PixelView view, float t) {
  const std::size_t w = view.width;
  const std::size_t h = view.height;
  // The minimum leaves room for the dots, which are placed without clipping: below 36 columns they
  // stand at 2, 4 and 6.
  if (w < 14 || h < 10) return;
  const std::size_t dot_row = std::min<std::size_t>(h / 9, 3);
  const std::size_t dot_column = w / 12 < 3 ? 2 : std::min<std::size_t>(w / 12, 5);
  constexpr std::array<ColorF, 3> dots{{{210, 95, 110}, {225, 185, 95}, {85, 205, 145}}};
  for (std::size_t i = 0; i < 3; ++i) mix_pixel(view.at(dot_column + 2 * i, dot_row), 0.58f, dots[i]);

  // Declared outside the loop because the cursor is drawn on the row of the last line.
  std::size_t row = 0;
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    row = static_cast<std::size_t>(std::min<std::int64_t>(fraction_to_pixel(kLineRows[i], h), static_cast<std::int64_t>(h) - 1));
    // Between 0.12 and 0.32. Each line lags the one above by 0.9 in phase, so the shimmer travels
    // downwards.
    const float a = std::clamp(0.22f + 0.1f * std::sin(1.4f * t - 0.9f * static_cast<float>(i)), 0.0f, 1.0f);
    for (const ShellSegment& segment : kLines[i]) {
      const std::int64_t from = std::max<std::int64_t>(fraction_trunc(segment.from, w), 0);
      const std::int64_t to = std::min(fraction_trunc(segment.to, w), static_cast<std::int64_t>(w));
      for (std::int64_t x = from; x < to; ++x) mix_pixel(view.at(static_cast<std::size_t>(x), row), 1.0f - a, segment.colour);
    }
  }
  // The threshold a little below zero keeps the cursor lit for about 55 % of each blink.
  if (std::sin(2.2f * t) > -0.15f) {
    // 0.26 lies just past the last line's final segment, which ends at 0.24.
    const std::size_t column = std::min<std::size_t>(static_cast<std::size_t>(fraction_trunc(0.26f, w)), w - 1);
    mix_pixel(view.at(column, row), 0.38f, {125, 250, 235});
  }
}

}  // namespace vantok::playground::launcher
