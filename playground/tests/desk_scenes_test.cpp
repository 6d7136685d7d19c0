/*
 * Tests the lens, orbit and signal scenes by drawing them on Braille dot canvases and comparing
 * single dots with positions and colours worked out by hand. Most tests fill a values struct with
 * a palette, pointer, clock and ripple age, pass it to a draw functor through `draw_dots`, and
 * read the result with `dot_at` or `lit`. Where whole pictures must match, `frame_of` renders the
 * widget and compares its cells. Other tests check the lens geometry alone, or send ticks and
 * mouse events through `desk_update` before looking at the state or picture. Expected positions
 * repeat the scenes' own formulas, so a change to a scene's geometry has to be made here too.
 */
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include <vantok/canvas/color.hpp>

#include "desk/update.hpp"
#include "desk/ui/scenes.hpp"
#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"

namespace vantok::playground::desk {
namespace {

using Dots = std::set<std::pair<int, int>>;

constexpr double kTau = 2 * std::numbers::pi;
const DeskPalette kMoon = desk_palette(0);

render::Color color(TuiColor c) { return tui::to_color(c); }

// The dot canvas of a w × h cell scene, drawn by `draw`.
template <class Draw>
canvas::Canvas draw_dots(std::uint16_t w, std::uint16_t h, const Draw& draw) {
  // A Braille cell holds 2 × 4 dots, so the draw functor gets its size in dots: 20 × 10 cells
  // become 40 × 40.
  canvas::Canvas c = tui::world_dot_canvas(w, h, canvas::PaintMode::Braille);
  draw(c, 2.0 * w, 4.0 * h);
  return c;
}

// The colour of dot (x, y), if it is lit.
std::optional<render::Color> dot_at(const canvas::Canvas& c, double x, double y) {
  const auto dx = static_cast<int>(std::round(x));
  const auto dy = static_cast<int>(std::round(y));
  // Splits a dot position into a cell and a slot in it, with two slots to a row. Dot (5, 6) is in
  // cell (2, 1), slot 1 + 2 * 2 = 5.
  const canvas::DotSlots* slots = c.cell(dx >> 1, dy >> 2);
  if (slots == nullptr) return std::nullopt;
  const canvas::Dot& d = (*slots)[static_cast<std::size_t>((dx & 1) + 2 * (dy & 3))];
  if (d.is_empty()) return std::nullopt;
  return d.color();
}

// The set keeps the dots in sorted order, which the `std::includes` check further down depends on.
Dots lit(const canvas::Canvas& c, int dw, int dh) {
  Dots dots;
  for (int x = 0; x < dw; ++x) {
    for (int y = 0; y < dh; ++y) {
      if (dot_at(c, x, y)) dots.emplace(x, y);
    }
  }
  return dots;
}

// The defaults put the pointer in the middle and use a ripple age of -10 to stand for no press.
LensValues lens_values(double morph = 0, double ripple_age = -10, bool backdrop = false) {
  return LensValues{0, 0.5, 0.5, morph, ripple_age, kMoon.background, kMoon.surface, kMoon.border,
                    kMoon.accent, kMoon.calm, kMoon.curious, backdrop};
}

// The cells of the scene drawn through its widget into a frame of its own
// size.
std::vector<render::Cell> frame_of(const tui::Widget& widget, std::uint16_t w, std::uint16_t h) {
  test_support::Frame frame(w, h);
  frame.draw(widget);
  std::vector<render::Cell> cells;
  for (std::uint16_t y = 0; y < h; ++y) {
    for (std::uint16_t x = 0; x < w; ++x) cells.push_back(frame.buffer.cell(x, y));
  }
  return cells;
}

TEST(DeskLens, PointerTurnsTheLensAroundItsRestingPose) {
  const LensOrientation centre = lens_orientation(0.5, 0.5, 0);
  // Half a widget of pointer travel turns the yaw by 0.4, checked relative to the centre pose. The
  // pitch is checked as an absolute value.
  EXPECT_NEAR(lens_orientation(0, 0.5, 0).yaw - centre.yaw, -0.4, 1e-12);
  EXPECT_NEAR(lens_orientation(1, 0.5, 0).yaw - centre.yaw, 0.4, 1e-12);
  EXPECT_NEAR(lens_orientation(0.5, 1, 0).pitch, 0.77, 1e-12);
  EXPECT_NEAR(lens_orientation(0.5, 0, 0).pitch, 0.27, 1e-12);
  EXPECT_NEAR(lens_orientation(0.5, 0.5, 2).yaw, 0.46, 1e-12);
}

TEST(DeskLens, ProducesTheSamplesRingByRing) {
  // Fixes the sample order at n = 12 * i + j, which `closing_segments` uses to index rings
  // directly.
  const LensPoints points = lens_points(lens_orientation(0.5, 0.5, 0), {10, 40, 30}, 0.3);
  for (std::size_t n = 0; n < points.size(); ++n) {
    EXPECT_EQ(points[n].i, static_cast<int>(n / 12));
    EXPECT_EQ(points[n].j, static_cast<int>(n % 12));
  }
  // The torus seen edge-on at yaw 0, pitch 0: ring 0, tube 0 lies straight up.
  const LensPoint top = lens_project(0, 0, {0, 0}, {10, 40, 30}, 0);
  // The placement is scale 10 around (40, 30), so the sample lands 13.26 dots right of the centre,
  // at about 53.26, with no vertical shift.
  EXPECT_NEAR(top.sx, 40 + 1.57 * 10 * 3.8 / 4.5, 1e-9);
  EXPECT_NEAR(top.sy, 30, 1e-9);
  EXPECT_NEAR(top.depth, 0, 1e-12);
}

// The dots of the closing ring segments (ring 27 back to 0), drawn alone.
Dots closing_segments(std::uint16_t w, std::uint16_t h, double morph) {
  const double dw = 2.0 * w, dh = 4.0 * h;
  // Scale and centre must equal those the scene uses, or the segments would not fall on its dots.
  // For 120 × 44 cells the canvas is 240 × 176 dots and the scale is min(72, 70.4) = 70.4.
  const LensPoints p = lens_points(lens_orientation(0.5, 0.5, 0), {std::min(0.3 * dw, 0.4 * dh), dw / 2, dh / 2}, morph);
  canvas::Canvas c = tui::world_dot_canvas(w, h, canvas::PaintMode::Braille);
  // Only even tubes are joined across the seam, giving six segments. For j = 2 the line runs from
  // sample 326 to sample 2.
  for (int j = 0; j < 12; j += 2) {
    const LensPoint& a = p[static_cast<std::size_t>(27 * 12 + j)];
    const LensPoint& b = p[static_cast<std::size_t>(j)];
    c.line(a.sx, a.sy, b.sx, b.sy, render::Color::White);
  }
  return lit(c, static_cast<int>(dw), static_cast<int>(dh));
}

TEST(DeskLens, ClosesTheRingOnlyWhileAlmostATorus) {
  constexpr std::uint16_t w = 120, h = 44;
  // 0.04 and 0.05 bracket the cut-off, so the closing segments must vanish somewhere between them.
  for (const auto& [morph, closed] : {std::pair(0.0, true), std::pair(0.04, true), std::pair(0.05, false)}) {
    SCOPED_TRACE(morph);
    const canvas::Canvas scene = draw_dots(w, h, LensDraw{lens_values(morph)});
    const Dots picture = lit(scene, 2 * w, 4 * h);
    std::size_t missing = 0;
    for (const auto& d : closing_segments(w, h, morph)) missing += picture.count(d) == 0;
    if (closed) {
      EXPECT_EQ(missing, 0U);
    } else {
      // Other strokes may cross the gap and light some of the same dots, so the open case asks for
      // a number of missing dots, not for all of them.
      EXPECT_GT(missing, 6U);
    }
  }
}

TEST(DeskLens, APressDrawsARippleThatGrowsAndFades) {
  constexpr std::uint16_t w = 20, h = 24;
  const double dw = 2.0 * w, dh = 4.0 * h;
  const canvas::Canvas ripple = draw_dots(w, h, LensDraw{lens_values(0, 0.9)});
  // At age 0.9, half of the 1.8 s life, the mix has dropped to 0.375, half of the 0.75 expected at
  // age 0 in the frozen press test.
  const render::Color expected = color(tui::lerp_color(kMoon.surface, kMoon.curious, 0.375));
  const double r = 0.54 * dw;
  int inside = 0;
  for (int n = 0; n < 220; ++n) {
    const double x = dw / 2 + r * std::cos(kTau * n / 220);
    const double y = dh / 2 + r * std::sin(kTau * n / 220);
    // The radius is 21.6 dots around x = 20, so the circle sticks out past both sides of the
    // 40-dot width. Vertically it spans about 26 to 70 of 96 dots and needs no such check.
    if (std::round(x) < 0 || std::round(x) >= dw) continue;
    ++inside;
    EXPECT_EQ(dot_at(ripple, x, y), expected) << n;
  }
  // Makes sure the skip above did not leave the loop with hardly anything to compare.
  EXPECT_GT(inside, 50);
  // At 1.8 s the ripple is gone: the picture is the one without a press.
  const canvas::Canvas gone = draw_dots(w, h, LensDraw{lens_values(0, 1.8)});
  const canvas::Canvas none = draw_dots(w, h, LensDraw{lens_values(0, -10)});
  EXPECT_EQ(frame_of(tui::WorldCanvas(LensDraw{lens_values(0, 1.8)}), w, h),
            frame_of(tui::WorldCanvas(LensDraw{lens_values(0, -10)}), w, h));
  EXPECT_EQ(lit(gone, 40, 96), lit(none, 40, 96));
}

TEST(DeskLens, AFrozenPressShowsOneBrightDot) {
  const canvas::Canvas c = draw_dots(20, 10, LensDraw{lens_values(0, 0)});
  EXPECT_EQ(dot_at(c, 20, 20), color(tui::lerp_color(kMoon.surface, kMoon.curious, 0.75)));
}

TEST(DeskLens, TheBackdropIsFaintAndHasNoHighlights) {
  constexpr std::uint16_t w = 60, h = 20;
  LensValues backdrop = lens_values(0, -10, true);
  backdrop.border = backdrop.background;  // hides the stars: only the body is left to measure
  const canvas::Canvas faint = draw_dots(w, h, LensDraw{backdrop});
  const render::Rgb b = kMoon.background.rgb_value();
  int far = 0;
  // `far` is the largest distance in one channel between the background and either body colour. It
  // sets the scale for the faintness limit below: with 100, a channel may differ by at most 38.
  for (const TuiColor body : {kMoon.calm, kMoon.accent}) far = std::max({far, std::abs(body.rgb_value().r - b.r),
                                                                        std::abs(body.rgb_value().g - b.g),
                                                                        std::abs(body.rgb_value().b - b.b)});
  for (const auto& [x, y] : lit(faint, 2 * w, 4 * h)) {
    // The dereference holds because each position comes from `lit` on this same canvas.
    const auto rgb = canvas::resolve_rgb(*dot_at(faint, x, y));
    ASSERT_TRUE(rgb);
    for (const auto& [c, base] : {std::pair(rgb->r, b.r), std::pair(rgb->g, b.g), std::pair(rgb->b, b.b)}) {
      EXPECT_LE(std::abs(c - base), 0.37 * far + 1) << x << "," << y;
    }
  }
  // Same geometry in the window, plus the highlight dots.
  const Dots window = lit(draw_dots(w, h, LensDraw{lens_values()}), 2 * w, 4 * h);
  const Dots plain = lit(draw_dots(w, h, LensDraw{lens_values(0, -10, true)}), 2 * w, 4 * h);
  EXPECT_TRUE(std::includes(window.begin(), window.end(), plain.begin(), plain.end()));
  // Together with the inclusion above, this makes the window picture a strict superset of the
  // backdrop.
  EXPECT_GT(window.size(), plain.size());
}

TEST(DeskLens, APausedStateRendersTheSameCellsTwice) {
  DeskApp app = desk_demo_data();
  app.desk.paused = true;
  app.desk.pointer = std::pair(0.3, 0.6);
  const auto before = frame_of(lens_canvas(app, kMoon, false), 30, 12);
  tui::UpdateContext ctx;
  for (int n = 0; n < 5; ++n) desk_update(app, msg::Tick{}, ctx);
  EXPECT_EQ(frame_of(lens_canvas(app, kMoon, false), 30, 12), before);
  app.desk.paused = false;
  desk_update(app, msg::Tick{}, ctx);
  // Without this last step the test would also pass if ticks never changed the picture at all.
  EXPECT_NE(frame_of(lens_canvas(app, kMoon, false), 30, 12), before);
}

TEST(DeskLens, PointerEventsReachTheDeskInUnitCoordinates) {
  using namespace test_support;
  Headless<DeskApp, DeskMsg> app(
      desk_demo_data(),
      [](const DeskApp& a) { return tui::box_widget(lens_canvas(a, desk_palette(a.theme), false).key("lens")); },
      desk_update);
  app.step({render::ResizeEvent{21, 11}});
  // In a 21 × 11 area, column 10 and row 5 are the exact middle cell, hence 0.5 on both axes.
  app.step({mouse(MouseEventKind::Press, 10, 5)});
  const Desktop& desk = app.runtime.state().desk;
  ASSERT_TRUE(desk.pointer);
  EXPECT_NEAR(desk.pointer->first, 0.5, 0.01);
  EXPECT_NEAR(desk.pointer->second, 0.5, 0.05);
  EXPECT_EQ(desk.ripple_at, desk.scene_time);
  app.step({mouse(MouseEventKind::Move, 0, 0)});
  EXPECT_LT(app.runtime.state().desk.pointer->first, 0.05);
  // Mouse row 0 gives a value near 1: the second pointer coordinate runs opposite to the row
  // numbers.
  EXPECT_GT(app.runtime.state().desk.pointer->second, 0.95);
}

// The default age of 10 is past the ripple's end. The struct takes the clock before the age, the
// reverse of the parameters here; both are doubles, so a swap would still compile.
OrbitValues orbit_values(std::optional<std::pair<double, double>> pointer = std::nullopt, double ripple_age = 10,
                         double clock = 0) {
  return {pointer, clock, ripple_age, kMoon.surface, kMoon.border, kMoon.accent, kMoon.calm, kMoon.curious};
}

TEST(DeskOrbit, LeansTowardThePointerWhileTheStarsStay) {
  constexpr std::uint16_t w = 100, h = 50;  // 200 × 200 dots: a lean of 13 dots each way
  const Dots still = lit(draw_dots(w, h, OrbitDraw{orbit_values()}), 200, 200);
  const Dots leaning = lit(draw_dots(w, h, OrbitDraw{orbit_values(std::pair(1.0, 1.0))}), 200, 200);
  Dots stars;
  for (int i = 0; i < 32; ++i) {
    // The remainder is taken in integers before the division, and 199 keeps the result within the
    // 200 dots. Star 0 is at 19 / 997.0 * 199 = 3.79 and 31 / 991.0 * 199 = 6.23, so dot (4, 6).
    stars.emplace(static_cast<int>(std::round((73 * i + 19) % 997 / 997.0 * 199)),
                  static_cast<int>(std::round((131 * i + 31) % 991 / 991.0 * 199)));
  }
  for (const auto& s : stars) EXPECT_TRUE(leaning.count(s)) << s.first << "," << s.second;
  std::size_t moved = 0;
  for (const auto& [x, y] : still) {
    // Stars do not lean, and a dot that would shift past the edge has no counterpart to look for.
    if (stars.count({x, y}) || x + 13 >= 200 || y + 13 >= 200) continue;
    ++moved;
    EXPECT_TRUE(leaning.count({x + 13, y + 13})) << x << "," << y;
  }
  EXPECT_GT(moved, 500U);
}

TEST(DeskOrbit, RipplesFromTheCentreAndFades) {
  constexpr std::uint16_t w = 50, h = 30;
  const double dw = 100, dh = 120;
  const canvas::Canvas c = draw_dots(w, h, OrbitDraw{orbit_values(std::nullopt, 0.75)});
  const render::Color half = color(tui::lerp_color(kMoon.accent, kMoon.border, 0.5));
  // Age 0.75 is half of the 1.5 s life, hence the even colour mix. The ellipse reaches 31.5 dots
  // sideways and 25.2 vertically from (50, 60), so every sample is on the canvas.
  const double r = 0.315 * dw;
  for (int n = 0; n < 180; ++n) {
    const double x = dw / 2 + r * std::cos(kTau * n / 180), y = dh / 2 + 0.8 * r * std::sin(kTau * n / 180);
    EXPECT_EQ(dot_at(c, x, y), half) << n;
  }
  for (const double age : {1.5, 2.0}) {
    EXPECT_EQ(frame_of(tui::WorldCanvas(OrbitDraw{orbit_values(std::nullopt, age)}), w, h),
              frame_of(tui::WorldCanvas(OrbitDraw{orbit_values(std::nullopt, 10)}), w, h));
  }
}

TEST(DeskOrbit, PaintsRingsOneAndThreeInBorderWithCuriousHeads) {
  constexpr std::uint16_t w = 120, h = 60;
  const double dw = 240, dh = 240;
  const canvas::Canvas c = draw_dots(w, h, OrbitDraw{orbit_values()});
  for (const int k : {1, 3}) {
    SCOPED_TRACE(k);
    const double tilt = 0.52 * k - 0.6;
    const auto at = [&](double theta) {
      // Ring k is an ellipse that is tilted and then flattened. Ring 1 has half-axes of 75.6 and
      // 38.4 dots and a tilt of -0.08; ring 3 has 92.4 and 38.4 and a tilt of 0.96.
      const double ex = std::cos(theta) * dw * (0.28 + 0.035 * k), ey = std::sin(theta) * dh * 0.16;
      return std::pair(ex * std::cos(tilt) - ey * std::sin(tilt) + dw / 2,
                       0.56 * ex * std::sin(tilt) + ey * std::cos(tilt) + dh / 2);
    };
    // The clock is 0 in these values, so the head sits at its starting angle: 1.8 for ring 1 and
    // 5.4 for ring 3.
    const double head = 1.8 * k;
    const auto [hx, hy] = at(head);
    EXPECT_EQ(dot_at(c, hx, hy), color(kMoon.curious));
    int border = 0;
    for (int n = 0; n < 300; ++n) {
      const auto [x, y] = at(kTau * n / 300);
      border += dot_at(c, x, y) == color(kMoon.border);
    }
    // Not all 300 samples can match, since the head covers part of the ring in another colour.
    EXPECT_GT(border, 200);
  }
}

TEST(DeskSignal, StripHasGuideDotsAndAFillEveryThirdColumn) {
  constexpr std::uint16_t w = 30, h = 10;  // 60 × 40 dots
  const canvas::Canvas c = draw_dots(w, h, SignalDraw{signal_values(0, kMoon)});
  for (int x = 0; x < 60; x += 8) {
    // The three guide rows round to dots 9, 20 and 31, with a guide dot every eighth column.
    for (const double y : {0.22 * 40, 0.5 * 40, 0.78 * 40}) EXPECT_TRUE(dot_at(c, x, y)) << x << "," << y;
  }
  // Row 2 holds only the fill: the waves stay well above it.
  for (int x = 0; x < 60; ++x) EXPECT_EQ(dot_at(c, x, 2).has_value(), x % 3 == 0) << x;
  // Column 57 is the last multiple of 3 in the 60 columns.
  EXPECT_EQ(dot_at(c, 57, 2), color(kMoon.border));
}

TEST(DeskSignal, StreamScanBarStartsAtTheLeftEdge) {
  constexpr std::uint16_t w = 30, h = 10;
  const canvas::Canvas c = draw_dots(w, h, LiveSignalDraw{signal_values(0, kMoon)});
  int column0 = 0, column1 = 0;
  for (int y = 0; y < 40; ++y) {
    column0 += dot_at(c, 0, y).has_value();
    column1 += dot_at(c, 1, y).has_value();
  }
  EXPECT_EQ(column0, 40);
  EXPECT_LT(column1, 10);
  // Brightest just behind the scan: the main wave at column 0 is pure accent.
  const double y0 = (0.5 + 0.08) * 40;
  EXPECT_EQ(dot_at(c, 0, y0), color(kMoon.border));  // the bar is painted over it
  // Column 1 lies just ahead of the bar, so it counts as almost a full width behind the scan. With
  // f = 1/60 the phase is 0.3, the wave is at row 25 and the accent share is only about 0.21.
  const double f = 1.0 / 60, phi = 18 * f;
  EXPECT_EQ(dot_at(c, 1, (0.5 + 0.18 * std::sin(phi) + 0.08 * std::cos(2.1 * phi)) * 40),
            color(tui::lerp_color(kMoon.border, kMoon.accent, 1 - 0.8 * (1 - f))));
}

TEST(DeskScenes, AnEmptyAreaDrawsNothing) {
  const DeskApp app = desk_demo_data();
  // Tries zero width and zero height separately, each with the other side at 5.
  for (const auto& [w, h] : {std::pair(0, 5), std::pair(5, 0)}) {
    test_support::Frame frame(6, 6);
    render::Chunk whole(frame.buffer);
    auto chunk = whole.from_area(render::Rect{0, 0, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)});
    ASSERT_TRUE(chunk);
    lens_canvas(app, kMoon, false).render(*chunk, frame.root_ctx());
    orbit_canvas(app, kMoon).render(*chunk, frame.root_ctx());
    // Checks the full 6 × 6 buffer, so drawing outside the empty area would show up as well.
    for (std::uint16_t y = 0; y < 6; ++y) EXPECT_EQ(test_support::row_text(frame.buffer, y), "");
  }
}

}  // namespace
}  // namespace vantok::playground::desk
