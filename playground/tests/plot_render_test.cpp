/*
 * Checks a plotter from formula text down to single pixels, mostly by counting or sampling exact
 * colours in a finished raster. The plot tests parse a text, render it with explicit or derived
 * bounds through the shared draw helpers, and look at pixels whose positions follow from those
 * bounds. The tick, line, text, coverage and depth tests skip that route and feed the lower-level
 * functions small hand-made inputs. The last test hashes whole spatial renders, so it also notices
 * changes that no sampled pixel would show. Comparisons are exact almost throughout, so a change
 * in rounding or blending can fail a test even if the picture looks the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "function_plotter/plot/coverage.hpp"
#include "function_plotter/plot/label_font.hpp"
#include "function_plotter/plot/plot.hpp"
#include "function_plotter/plot/spatial/spatial_renderer.hpp"
#include "function_plotter/plot/ticks.hpp"

namespace vantok::playground::function_plotter {
namespace {

using render::Rgb;

// Restated by value, so both must equal what the renderer paints. If they drift, the counts of
// axis pixels and the frame-colour checks below lose their meaning.
constexpr Rgb kGrid{39, 46, 59};
constexpr Rgb kAxis{115, 130, 151};

// Records a parse error as a test failure and returns null. ASSERT macros would not compile here,
// since they need a function returning void.
std::shared_ptr<const Plot> parsed(std::string_view text) {
  auto plot = Plot::parse(text);
  if (!plot) ADD_FAILURE() << text << ": " << plot.error();
  return plot ? *plot : nullptr;
}

// Panics on a render error because there is no raster to hand back. Tests that expect an error
// therefore call `render` on the plot themselves.
render::Raster draw(const Plot& plot, PlotBounds bounds, std::uint32_t w, std::uint32_t h, double angle = 0) {
  auto raster = plot.render(bounds, w, h, angle);
  if (!raster) panic("render failed: {}", render::message(raster.error()));
  return *raster;
}

render::Raster draw(std::string_view text, std::uint32_t w, std::uint32_t h) {
  auto plot = parsed(text);
  return draw(*plot, plot->bounds(-10, 10), w, h);
}

// Visits each pixel once, row by row, and passes its position and colour. A predicate may also
// gather data on the way, as the circle test does with its extents.
template <class Predicate>
std::size_t count_pixels(const render::Raster& r, Predicate keep) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < r.height(); ++y) {
    for (std::uint32_t x = 0; x < r.width(); ++x) n += keep(x, y, r.pixel(x, y)) ? 1 : 0;
  }
  return n;
}

// Matches exact colours only, so a pixel where a curve is blended faintly into the background
// already counts as curve.
bool is_frame_colour(Rgb c) { return c == kBackground || c == kGrid || c == kAxis || c == kLabelColour; }

TEST(PlotRender, LabelledAndCompactLayouts) {
  const render::Raster labelled = draw("x", 160, 80);
  EXPECT_GT(count_pixels(labelled, [](auto, auto, Rgb c) { return c == kLabelColour; }), 0U);
  // At 160 by 80 the plot area spans columns 60 to 152 and rows 4 to 66, both ends included.
  // Outside it only background and label text may appear.
  const auto in_margin = [](std::uint32_t x, std::uint32_t y) { return x < 60 || x > 152 || y < 4 || y > 66; };
  EXPECT_EQ(count_pixels(labelled, [&](auto x, auto y, Rgb c) {
              return in_margin(x, y) && c != kBackground && c != kLabelColour;
            }), 0U);
  // One pixel less in either direction is enough to lose the labels, so both limits are tested
  // separately.
  for (auto [w, h] : {std::pair{159U, 80U}, std::pair{160U, 79U}}) {
    const render::Raster compact = draw("x", w, h);
    EXPECT_EQ(count_pixels(compact, [](auto, auto, Rgb c) { return c == kLabelColour; }), 0U) << w << "x" << h;
  }
}

TEST(PlotRender, AxesOnlyWhereZeroIsInRange) {
  auto plot = parsed("100");
  // Bounds are x from 0 to 5, then y from 1 to 5. Zero lies on the left edge, column 60, so the
  // vertical axis shows there, while y = 0 is out of range. The constant 100 is far above the
  // range and covers no pixel under test.
  const render::Raster edge = draw(*plot, {0, 5, 1, 5}, 160, 80);
  EXPECT_EQ(edge.pixel(60, 30), kAxis);
  EXPECT_EQ(count_pixels(edge, [](auto x, auto, Rgb c) { return c == kAxis && x != 60; }), 0U);
  const render::Raster none = draw(*plot, {1, 5, 1, 5}, 160, 80);
  EXPECT_EQ(count_pixels(none, [](auto, auto, Rgb c) { return c == kAxis; }), 0U);
}

TEST(PlotRender, PolesStayOpen) {
  auto plot = parsed("1/x");
  const render::Raster r = draw(*plot, {-10, 10, -10, 10}, 101, 101);
  // The branches pass columns 49 and 51 at rows 75 and 25; nothing joins them in column 50.
  for (std::uint32_t y = 30; y <= 70; ++y) EXPECT_TRUE(is_frame_colour(r.pixel(50, y))) << y;
  EXPECT_FALSE(is_frame_colour(r.pixel(51, 25)));
}

TEST(PlotRender, CurvesInOrderAtMostSix) {
  const render::Raster crossing = draw(*parsed("x; -x"), {-10, 10, -10, 10}, 101, 101);
  // Both lines pass through the centre pixel, so its colour tells that the later curve is painted
  // over the earlier one.
  EXPECT_EQ(crossing.pixel(50, 50), SERIES_COLOURS[1]);

  std::vector<CompiledFunction> functions;
  std::vector<Curve> curves;
  // Six curves lie on top of each other at y = 5 and the seventh runs alone at y = -5. With 5
  // pixels per unit that is row (10 + 5) · 5 = 75, where it would be seen if it were drawn.
  for (int i = 0; i < 7; ++i) {
    functions.push_back(*compile_expression(i < 6 ? "5" : "-5", "x"));
    curves.emplace_back(FunctionCurve{static_cast<std::size_t>(i)});
  }
  const Plot seven(std::move(functions), std::move(curves), std::nullopt);
  const render::Raster r = draw(seven, {-10, 10, -10, 10}, 101, 101);
  EXPECT_EQ(r.pixel(30, 25), SERIES_COLOURS[5]);  // y = 5 at row 25
  for (std::uint32_t x = 0; x < 101; ++x) EXPECT_TRUE(is_frame_colour(r.pixel(x, 75))) << x;
}

// sqrt(x) exists only right of x = 0, whether traced by pixel column or,
// beside a parametric curve, by its parameter.
TEST(PlotRender, CurvesRunLeftToRight) {
  for (const std::string_view text : {"sqrt(x)", "sqrt(x); param(t, 20 + t, 0, 1)"}) {
    const render::Raster r = draw(*parsed(text), {-10, 10, -10, 10}, 101, 101);
    const auto curve = [](Rgb c) { return c == SERIES_COLOURS[0]; };
    // Column 50 is x = 0, where the curve starts, so neither count includes it.
    EXPECT_EQ(count_pixels(r, [&](auto x, auto, Rgb c) { return x < 50 && curve(c); }), 0U) << text;
    EXPECT_GT(count_pixels(r, [&](auto x, auto, Rgb c) { return x > 50 && curve(c); }), 20U) << text;
  }
}

TEST(PlotRender, OneColumnDrawsADot) {
  // A single column has no neighbour to join a line to. With 81 rows for -1 to 1, y = 0 falls on
  // row 40.
  const render::Raster r = draw(*parsed("0"), {-10, 10, -1, 1}, 1, 81);
  EXPECT_EQ(r.pixel(0, 40), SERIES_COLOURS[0]);
}

TEST(PlotRender, CirclesStayRound) {
  const render::Raster r = draw("polar(1, 0, 2*pi)", 300, 100);
  // The minima start at the image size and the maxima at 0, so the first hit replaces them all.
  // With no hit the unsigned differences wrap to values 200 apart, which still fails the check
  // below.
  std::uint32_t x0 = 300, x1 = 0, y0 = 100, y1 = 0;
  count_pixels(r, [&](std::uint32_t x, std::uint32_t y, Rgb c) {
    if (c != SERIES_COLOURS[0]) return false;
    x0 = std::min(x0, x); x1 = std::max(x1, x); y0 = std::min(y0, y); y1 = std::max(y1, y);
    return true;
  });
  EXPECT_NEAR(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0), 2.0);
}

TEST(PlotRender, LongLabelsAreLeftOut) {
  auto plot = parsed("1");
  // A value such as 1.0000000000002 takes 15 characters, which at 4 pixels each is already the
  // whole 60-pixel margin.
  const render::Raster r = draw(*plot, {-10, 10, 1.0000000000001, 1.0000000000009}, 160, 80);
  EXPECT_EQ(count_pixels(r, [](auto x, auto, Rgb c) { return x < 60 && c == kLabelColour; }), 0U);
  const render::Raster plain = draw(*plot, {-10, 10, 0, 2}, 160, 80);
  EXPECT_GT(count_pixels(plain, [](auto x, auto, Rgb c) { return x < 60 && c == kLabelColour; }), 0U);
}

TEST(PlotRender, CacheHandsBackTheSameRaster) {
  auto flat = parsed("sin(x)");
  const PlotBounds b = flat->bounds(-10, 10);
  const render::Raster first = draw(*flat, b, 80, 40, 0);
  // The angle differs, but a flat plot does not turn, so the cached raster must still be returned.
  // For the surface below, the angle does count.
  const render::Raster again = draw(*flat, b, 80, 40, 1.5);
  EXPECT_EQ(first.identity(), again.identity());
  EXPECT_EQ(first.version(), again.version());
  EXPECT_NE(draw(*flat, b, 81, 40).identity(), first.identity());

  auto solid = parsed("surface(x*y, -1, 1, -1, 1)");
  const PlotBounds s = solid->bounds(-10, 10);
  const render::Raster turned = draw(*solid, s, 80, 40, 0);
  EXPECT_EQ(draw(*solid, s, 80, 40, 0).identity(), turned.identity());
  EXPECT_NE(draw(*solid, s, 80, 40, 0.5).identity(), turned.identity());
  EXPECT_EQ(turned.pixel(0, 0), kBackground);  // a raster handed out never changes

  // NaN is not equal to itself, so these bounds can't match a cached entry and each call renders
  // anew.
  const PlotBounds nan{-10, 10, std::nan(""), 1};
  EXPECT_NE(draw(*flat, nan, 80, 40).identity(), draw(*flat, nan, 80, 40).identity());
}

TEST(PlotRender, RasterErrorsAreReturned) {
  auto plot = parsed("x");
  EXPECT_EQ(plot->render({-1, 1, -1, 1}, 0, 10, 0).error(), render::RasterError::EmptyDimensions);
  // 8192 · 4097 is one row more than 2^25 pixels. The surface is tried as well, so that spatial
  // plots report the error too.
  EXPECT_EQ(plot->render({-1, 1, -1, 1}, 8192, 4097, 0).error(), render::RasterError::TooManyPixels);
  auto solid = parsed("surface(x, -1, 1, -1, 1)");
  EXPECT_EQ(solid->render({-1, 1, -1, 1}, 8192, 4097, 0).error(), render::RasterError::TooManyPixels);
}

TEST(PlotTicks, NiceTicks) {
  struct Case {
    double min, max;
    std::uint64_t count;
    std::vector<double> values;
    double step;
  };
  // The count is a target, not a promise: 8 over a range of 20 gives five ticks, 5 apart. An empty
  // range gives count + 1 equal values and step 0.
  const Case cases[] = {
      {-10, 10, 8, {-10, -5, 0, 5, 10}, 5},
      {0, 1, 1, {0, 1}, 1},
      {5, 5, 4, {5, 5, 5, 5, 5}, 0},
  };
  for (const auto& c : cases) {
    const TickSet t = nice_ticks(c.min, c.max, c.count);
    EXPECT_EQ(t.values, c.values) << c.min << ".." << c.max;
    EXPECT_EQ(t.step, c.step);
  }
}

TEST(PlotTicks, Labels) {
  // Each entry is value, step and expected text. The step sets the decimals: 1.25 with step 0.1
  // keeps one, and as an exact tie it goes to the even digit, "1.2". Negative zero loses its sign.
  const std::tuple<double, double, std::string_view> cases[] = {
      {0, 7, "0"},          {-0.0, 0.1, "0"},          {2, 0.5, "2"},       {0.25, 0.05, "0.25"},
      {200000, 50000, "2.0e5"}, {0.0005, 0.0001, "5e-4"}, {-3, 1, "-3"},     {1500, 500, "1500"},
      {-250000, 50000, "-2.5e5"}, {0.1 + 0.2, 1, "0.30000000000000004"}, {1.25, 0.1, "1.2"},
  };
  for (const auto& [value, step, text] : cases) EXPECT_EQ(format_tick_label(value, step), text) << value;
}

TEST(PlotPixels, LinesAndText) {
  auto image = PixelImage::create(10, 10, kBackground).value();
  // The ends are 2^32 - 1 apart, which overflows 32-bit arithmetic, yet the visible part must fill
  // row 5 completely.
  draw_line(image, std::numeric_limits<std::int32_t>::min(), 5, std::numeric_limits<std::int32_t>::max(), 5, kAxis);
  for (std::int32_t x = 0; x < 10; ++x) EXPECT_EQ(image[5 * 10 + static_cast<std::size_t>(x)], kAxis);
  draw_line(image, 0, 0, 9, 3, kGrid);
  EXPECT_EQ(image[0], kGrid);
  EXPECT_EQ(image[3 * 10 + 9], kGrid);
  EXPECT_EQ(image[1 * 10 + 3], kGrid);  // 3 / 9 of the way: (half + 3·3) / 9 rounds to 1

  auto text = PixelImage::create(12, 5, kBackground).value();
  // Each character takes 4 columns. The "x" leaves its cell blank but still advances, so the
  // second "1" starts at column 8 and its top pixel is at 9.
  draw_text(text, 0, 0, "1x1");
  EXPECT_EQ(text[0 * 12 + 1], kLabelColour);  // first "1"
  for (std::size_t y = 0; y < 5; ++y) {
    for (std::size_t x = 4; x < 8; ++x) EXPECT_EQ(text[y * 12 + x], kBackground);
  }
  EXPECT_EQ(text[0 * 12 + 9], kLabelColour);  // second "1" keeps its cell
}

TEST(PlotPixels, HalfCoverageBlend) {
  auto image = PixelImage::create(2, 1, kBackground).value();
  CoverageLayer layer(2, 1);
  layer[0] = 0.5F;
  layer[1] = 1.0F;
  layer.touch(0, 0, 2);
  composite_layer(layer, image, SERIES_COLOURS[0]);
  EXPECT_EQ(image[0], (Rgb{59, 116, 143}));
  EXPECT_EQ(image[1], SERIES_COLOURS[0]);
}

TEST(PlotPixels, StrokesStayInThePlotArea) {
  CoverageLayer layer(20, 20);
  // The last four numbers are the plot area in pixels, 5 to 14 inclusive in both directions.
  const PlotFrame frame{0, 1, 0, 1, 5, 14, 5, 14};
  clip_and_stroke(layer, -100, 10, 100, 10, frame);
  clip_and_stroke(layer, 0, std::nan(""), 10, 10, frame);
  for (std::size_t y = 0; y < 20; ++y) {
    for (std::size_t x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x <= 14 && y >= 5 && y <= 14;
      if (!inside) {
        EXPECT_EQ(layer[y * 20 + x], 0.0F) << x << "," << y;
      }
    }
  }
  // The clipped line has full coverage right at the first column of the area, so clipping must not
  // fade its end.
  EXPECT_EQ(layer[10 * 20 + 5], 1.0F);
  CoverageLayer dot(5, 5);
  // A segment of zero length still leaves a round dot: coverage is 1 at the centre, 0.25 one pixel
  // away and 0 on the diagonal, about 1.41 away.
  stroke_segment(dot, 2, 2, 2, 2, {0, 1, 0, 1, 0, 4, 0, 4});
  EXPECT_EQ(dot[2 * 5 + 2], 1.0F);
  EXPECT_EQ(dot[2 * 5 + 3], 0.25F);
  EXPECT_EQ(dot[3 * 5 + 3], 0.0F);
}

TEST(PlotSpatial, EmptySceneDrawsOnlyTheCube) {
  // The height is NaN everywhere, so no part of the surface can be drawn.
  const render::Raster r = draw("surface(sqrt(-1), -1, 1, -1, 1)", 160, 80);
  EXPECT_GT(count_pixels(r, [](auto, auto, Rgb c) { return c == kAxis; }), 0U);
  // Only box and axis lines over the background: no channel above the axis colour's.
  EXPECT_EQ(count_pixels(r, [](auto, auto, Rgb c) { return c.r > kAxis.r || c.g > kAxis.g || c.b > kAxis.b; }), 0U);
}

TEST(PlotSpatial, FragmentsAgainstTheSurface) {
  // Larger depth is nearer, and minus infinity marks a pixel without surface. Each fragment holds
  // pixel index, depth, coverage and colour. Pixel 0 gets two half-covering fragments of one
  // colour and pixel 1 gets one. Blending both would cover pixel 0 by 0.75 and make the two
  // differ.
  SpatialCanvas canvas{std::vector<double>(9, -std::numeric_limits<double>::infinity()), {}, 3, 3};
  auto image = PixelImage::create(3, 3, kBackground).value();
  canvas.depth[4] = 1.0;
  image[4] = Rgb{200, 0, 0};
  canvas.fragments = {{4, 0.9, 1.0, kAxis}, {4, 1.0, 1.0, SERIES_COLOURS[2]},
                      {0, 0.0, 0.5, kAxis}, {0, 2.0, 0.5, kAxis}, {1, 0.0, 0.5, kAxis}};
  composite_fragments(canvas, image);
  EXPECT_EQ(image[4], SERIES_COLOURS[2]);  // at the surface depth: drawn; behind it: not
  EXPECT_EQ(image[0], image[1]);           // one colour blends once, with the larger coverage
  EXPECT_NE(image[0], kBackground);
}

TEST(PlotSpatial, OverlappingSegmentsBlendOnce) {
  auto render_lines = [&](int copies) {
    SpatialCanvas canvas{std::vector<double>(400, -std::numeric_limits<double>::infinity()), {}, 20, 20};
    auto image = PixelImage::create(20, 20, kBackground).value();
    // The height 10.3 lies between pixel rows, so the line has partly covered pixels. Only those
    // would change if a second copy were blended again.
    for (int i = 0; i < copies; ++i) draw_segment(canvas, {2, 10.3, 0}, {17, 10.3, 0}, kAxis);
    composite_fragments(canvas, image);
    return std::move(image).into_raster().pixels();
  };
  EXPECT_EQ(render_lines(1), render_lines(2));
}

// A regression fingerprint of the export scene's four panels.
std::uint64_t fingerprint(const render::Raster& r) {
  // 64-bit FNV-1a over the red, green and blue bytes in pixel order. The multiplication wraps on
  // purpose, and moving or swapping pixels changes the result as well.
  std::uint64_t h = 14695981039346656037ULL;
  for (const Rgb& p : r.pixels()) {
    for (std::uint8_t b : {p.r, p.g, p.b}) h = (h ^ b) * 1099511628211ULL;
  }
  return h;
}

TEST(PlotSpatial, ExportPresetsFingerprint) {
  const std::pair<std::string_view, std::uint64_t> presets[] = {
      {"surface(sin(x)*cos(y), -pi, pi, -pi, pi)", 14596464636417505478ULL},
      {"surface((x^2-y^2)/3, -2, 2, -2, 2)", 1945297254460254237ULL},
      {"param3(cos(t), sin(t), t/4, 0, 6*pi)", 4745861741431644367ULL},
      {"param3((2+cos(3*t))*cos(2*t), (2+cos(3*t))*sin(2*t), sin(3*t), 0, 2*pi)", 9487405033525517797ULL},
  };
  for (const auto& [text, expected] : presets) {
    // Angle, size and x range are fixed by the helper and this call. Any intended change to
    // spatial rendering needs new expected values.
    EXPECT_EQ(fingerprint(draw(text, 480, 240)), expected) << text;
  }
}

}  // namespace
}  // namespace vantok::playground::function_plotter
