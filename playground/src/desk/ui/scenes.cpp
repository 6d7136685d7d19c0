/*
 * Computes the desk's pictures dot by dot. The *_canvas builders copy clock, pointer and colours
 * out of the app state into a values struct, and the matching *_scene function later draws from
 * that copy alone. The lens takes the longest path: an orientation and a frame project every
 * surface sample, the samples are sorted by depth, and they are painted between the stars and the
 * ripple. Scenes draw in dots, with dw and dh as the picture's size, while pointer positions are
 * fractions of it.
 */
#include "desk/ui/scenes.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <numbers>

#include <vantok/tui/style_convert.hpp>

#include "desk/msg.hpp"

namespace vantok::playground::desk {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// Coordinates go to the canvas unchecked; ripples and waves may pass positions beyond the
// picture's edges.
void dot(canvas::Canvas& canvas, double x, double y, TuiColor color) { canvas.plot(x, y, tui::to_color(color)); }

tui::WorldViewport unit_viewport() { return tui::WorldViewport::create(0, 0, 1, 1); }

// Farthest first under a total order (a NaN depth cannot break the sort);
// equal depths keep their production order.
std::array<std::uint16_t, kLensSamples> depth_order(const LensPoints& points) {
  std::array<std::uint16_t, kLensSamples> order{};
  for (std::size_t n = 0; n < order.size(); ++n) order[n] = static_cast<std::uint16_t>(n);
  std::ranges::sort(order, [&points](std::uint16_t a, std::uint16_t b) {
    const std::strong_ordering c = std::strong_order(points[a].depth, points[b].depth);
    // The sort is not stable, so the index settles ties. Without it, samples of equal depth could
    // change places and their colours flicker.
    return c != 0 ? c < 0 : a < b;
  });
  return order;
}

// Uses the layout lens_points writes: ring 2, tube 5 is element 2 * 12 + 5 = 29. Callers wrap i
// and j into range first.
const LensPoint& sample(const LensPoints& points, int i, int j) {
  return points[static_cast<std::size_t>(i * kLensTube + j)];
}

void lens_stars(canvas::Canvas& canvas, double dw, double dh, const LensValues& v, TuiColor b) {
  for (int i = 0; i < 65; ++i) {
    // Multiplying and taking a remainder scatters the stars without a random generator, so star i
    // stays put from frame to frame; star 0 sits at 47/997 of the width. Only the brightness
    // moves, between 0.25 and 0.55 of the border colour, with a phase that differs per star.
    const double x = static_cast<double>((173 * i + 47) % 997) / 997.0 * (dw - 1);
    const double y = static_cast<double>((97 * i + 131) % 991) / 991.0 * (dh - 1);
    dot(canvas, x, y, tui::lerp_color(b, v.border, 0.4 + 0.15 * std::sin(i + 0.6 * v.t)));
  }
}

void lens_body(canvas::Canvas& canvas, const LensPoints& points, const LensValues& v, TuiColor b) {
  for (const std::uint16_t n : depth_order(points)) {
    const LensPoint& p = points[n];
    // Maps depth -1.6..1.6 to 0..1, so depth 0 gives 0.5. Neither shape reaches farther than about
    // 1.57 from its centre, which keeps the samples inside that range.
    const double light = std::clamp((p.depth + 1.6) / 3.2, 0.0, 1.0);
    const TuiColor body = tui::lerp_color(v.calm, v.accent, light);
    // The backdrop keeps 0.12 to 0.37 of the body colour over the page; the full picture keeps
    // 0.25 to 1.
    const TuiColor e = v.backdrop ? tui::lerp_color(b, body, 0.25 * light + 0.12)
                                  : tui::lerp_color(v.border, body, 0.75 * light + 0.25);
    // The closing ring segment would cut across the helix.
    if (p.j % 2 == 0 && (p.i < kLensRings - 1 || v.morph < 0.05)) {
      // Ring 27 wraps to ring 0, which closes the torus. In the helix these two rings lie at
      // opposite ends.
      const LensPoint& next = sample(points, (p.i + 1) % kLensRings, p.j);
      canvas.line(p.sx, p.sy, next.sx, next.sy, tui::lerp_color(b, e, 0.6));
    }
    if (p.j % 3 == 0) {
      const LensPoint& next = sample(points, p.i, (p.j + 1) % kLensTube);
      canvas.line(p.sx, p.sy, next.sx, next.sy, tui::lerp_color(b, e, 0.5));
    }
    dot(canvas, p.sx, p.sy, e);
    // Light above 0.72 means a depth above about 0.7; a second dot beside the first makes these
    // near samples look thicker.
    if (light > 0.72 && !v.backdrop) dot(canvas, p.sx + 0.8, p.sy, e);
  }
}

void lens_ripple(canvas::Canvas& canvas, double dw, double dh, const LensValues& v, TuiColor b) {
  const double age = v.ripple_age;
  // Written as a negated range so that a NaN age also returns here, along with negative and
  // expired ones.
  if (!(age >= 0 && age < 1.8)) return;
  // Fades linearly into the base colour: at age 0.9 the weight is 0.375 and the radius 0.54 of the
  // width.
  const TuiColor color = tui::lerp_color(b, v.curious, (1 - age / 1.8) * 0.75);
  const double r = age * dw * 0.6;
  const double x = v.px * dw;
  const double y = v.py * dh;
  for (int n = 0; n < 220; ++n) {
    const double a = kTau * n / 220.0;
    dot(canvas, x + r * std::cos(a), y + r * std::sin(a), color);
  }
}

// A point of orbit ring k's ellipse at angle θ, turned by its tilt.
struct Ring {
  double tilt_cos = 0;
  double tilt_sin = 0;
  double rx = 0;
  double ry = 0;
  double ox = 0;
  double oy = 0;

  std::pair<double, double> at(double theta) const {
    const double ex = std::cos(theta) * rx;
    const double ey = std::sin(theta) * ry;
    // The factor 0.56 flattens the rise that the tilt gives the long axis, so a tilted ring is not
    // a true rotation of the ellipse. At tilt 0 it has no effect.
    return {ex * tilt_cos - ey * tilt_sin + ox, 0.56 * ex * tilt_sin + ey * tilt_cos + oy};
  }
};

// A wave position as a dot row: clamped to the 32-bit range, NaN as 0.
std::int64_t dot_row(double y) {
  // Must come before the cast: clamp lets NaN through, and converting NaN or an out-of-range
  // double to an integer is undefined.
  if (std::isnan(y)) return 0;
  return static_cast<std::int64_t>(
      std::trunc(std::clamp(y, double{std::numeric_limits<std::int32_t>::min()},
                            double{std::numeric_limits<std::int32_t>::max()})));
}

}  // namespace

LensOrientation lens_orientation(double px, double py, double t) {
  // A centred pointer adds nothing. The edges add up to 0.4 radians of yaw and 0.25 of pitch,
  // while time alone turns the yaw once in about 27 units.
  return {(px - 0.5) * 0.8 + 0.23 * t, (py - 0.5) * 0.5 + 0.52};
}

// Places sample (i, j) on both shapes, blends the two positions by `morph`, turns the result and
// projects it. With i, j, morph, yaw and pitch all 0, the point is (0, 1.57, 0), its depth is 0
// and k is 0.844, so it lands 1.33 scales to the right of the centre.
LensPoint lens_project(int i, int j, const LensOrientation& turn, const LensFrame& frame, double morph) {
  const double phi = kTau * i / kLensRings;
  const double theta = kTau * j / kLensTube;
  const double ring = 1.15 + 0.42 * std::cos(theta);
  const double tx = ring * std::sin(phi);
  const double ty = ring * std::cos(phi);
  const double tz = 0.42 * std::sin(theta);
  // A tube wound twice round the X axis.
  const double hx = 2.8 * (static_cast<double>(i) / kLensRings - 0.5);
  const double hy = 0.65 * std::cos(2 * phi + theta);
  const double hz = 0.65 * std::sin(2 * phi + theta);
  // Both shapes share phi and theta, so each sample travels in a straight line between its two
  // places and the lines joining neighbours stay valid during the morph.
  const double x = tx + morph * (hx - tx);
  const double y = ty + morph * (hy - ty);
  const double z = tz + morph * (hz - tz);
  // Yaw turns z and y about the X axis first; pitch then mixes the result with x. Swapping the two
  // would change how the pointer steers the lens.
  const double a = z * std::cos(turn.yaw) - y * std::sin(turn.yaw);
  const double b = z * std::sin(turn.yaw) + y * std::cos(turn.yaw);
  const double depth = a * std::cos(turn.pitch) + x * std::sin(turn.pitch);
  // Perspective: k is 0.84 at depth 0 and about 1.3 at depth 1.57. For a morph in 0..1 the depth
  // stays well below 4.5, so the divisor cannot reach zero.
  const double k = 3.8 / (4.5 - depth);
  return {i, j, frame.cx + b * frame.scale * k,
          frame.cy + (x * std::cos(turn.pitch) - a * std::sin(turn.pitch)) * frame.scale * k, depth};
}

LensPoints lens_points(const LensOrientation& turn, const LensFrame& frame, double morph) {
  LensPoints points;
  for (int i = 0; i < kLensRings; ++i) {
    for (int j = 0; j < kLensTube; ++j) points[static_cast<std::size_t>(i * kLensTube + j)] = lens_project(i, j, turn, frame, morph);
  }
  return points;
}

void lens_scene(canvas::Canvas& canvas, double dw, double dh, const LensValues& v) {
  const TuiColor b = v.backdrop ? v.background : v.surface;
  canvas.background = tui::to_color(b);
  lens_stars(canvas, dw, dh, v, b);
  const double tall = 0.4 * dh;
  // The tighter side sets the scale: 200 × 100 dots give min(60, 40) = 40.
  const LensFrame frame{std::isnan(tall) ? 0.3 * dw : std::min(0.3 * dw, tall), dw / 2, dh / 2};
  lens_body(canvas, lens_points(lens_orientation(v.px, v.py, v.t), frame, v.morph), v, b);
  lens_ripple(canvas, dw, dh, v, b);
}

LensCanvas lens_canvas(const DeskApp& app, const DeskPalette& palette, bool backdrop) {
  const Desktop& desk = app.desk;
  const auto [px, py] = desk.pointer.value_or(std::pair(0.5, 0.5));
  // Filled by position, so this order must follow the fields of LensValues; two swapped colours or
  // numbers would still compile. With no pointer, the centre stands in and the lens is not tilted
  // by it.
  const LensValues values{desk.scene_time, px,
                          py,              desk.morph,
                          desk.scene_time - desk.ripple_at,
                          palette.background, palette.surface,
                          palette.border,  palette.accent,
                          palette.calm,    palette.curious,
                          backdrop};
  return LensCanvas(LensDraw{values})
      .viewport(unit_viewport())
      .on_pointer([](const tui::CanvasPointer& p) { return DeskMsg{msg::Desk{desktop_msg::DeskPointer{p}}}; })
      .size(scene_size())
      .paint_mode(canvas::PaintMode::Braille);
}

void orbit_scene(canvas::Canvas& canvas, double dw, double dh, const OrbitValues& v) {
  canvas.background = tui::to_color(v.surface);
  const double cx = dw / 2;
  const double cy = dh / 2;
  double ox = 0;
  double oy = 0;
  // The rings and core drift towards the pointer by at most 0.065 of each side; the background
  // dots stay still.
  if (v.pointer) {
    ox = (v.pointer->first - 0.5) * dw * 0.13;
    oy = (v.pointer->second - 0.5) * dh * 0.13;
  }
  for (int i = 0; i < 32; ++i) {
    dot(canvas, static_cast<double>((73 * i + 19) % 997) / 997.0 * (dw - 1),
        static_cast<double>((131 * i + 31) % 991) / 991.0 * (dh - 1), v.border);
  }
  const std::array<TuiColor, 4> ring_colors{v.accent, v.border, v.calm, v.border};
  for (int k = 0; k < 4; ++k) {
    // The four rings start at tilts -0.6, -0.08, 0.44 and 0.96 and turn slowly together.
    const double tilt = 0.52 * k - 0.6 + 0.045 * v.clock;
    const Ring ring{std::cos(tilt), std::sin(tilt), dw * (0.28 + 0.035 * k), dh * 0.16, cx + ox, cy + oy};
    for (int n = 0; n < 300; ++n) {
      const auto [x, y] = ring.at(kTau * n / 300.0);
      dot(canvas, x, y, ring_colors[static_cast<std::size_t>(k)]);
    }
    // Outer rings run faster, 0.65 to 1.01 radians per clock unit. The 22 dots trail back about
    // half a radian, their colour weight falling from 1 to 0.125.
    const double head = 1.8 * k + v.clock * (0.65 + 0.12 * k);
    const TuiColor head_color = k % 2 == 0 ? v.accent : v.curious;
    for (int n = 0; n < 22; ++n) {
      const auto [x, y] = ring.at(head - 0.024 * n);
      dot(canvas, x, y, tui::lerp_color(v.border, head_color, 1 - n / 24.0));
    }
  }
  const double core = 2.8 + 0.5 * std::sin(1.3 * v.clock);
  for (int n = 0; n < 60; ++n) {
    const double a = kTau * n / 60.0;
    dot(canvas, cx + ox + core * std::cos(a), cy + oy + core * std::sin(a), v.curious);
  }
  // The default age of 10 therefore shows no ripple. The ripple follows the current pointer, or
  // the centre when there is none.
  if (v.ripple_age < 1.5) {
    const TuiColor color = tui::lerp_color(v.accent, v.border, std::clamp(v.ripple_age / 1.5, 0.0, 1.0));
    const double r = v.ripple_age * dw * 0.42;
    const double x = v.pointer ? v.pointer->first * dw : cx;
    const double y = v.pointer ? v.pointer->second * dh : cy;
    for (int n = 0; n < 180; ++n) {
      const double a = kTau * n / 180.0;
      dot(canvas, x + r * std::cos(a), y + 0.8 * r * std::sin(a), color);
    }
  }
}

OrbitCanvas orbit_canvas(const DeskApp& app, const DeskPalette& palette) {
  // Runs on app.clock, whereas the lens reads the desk's scene_time.
  const OrbitValues values{app.orbit_pointer,  app.clock,      app.ripple_age, palette.surface,
                           palette.border,     palette.accent, palette.calm,   palette.curious};
  return OrbitCanvas(OrbitDraw{values})
      .viewport(unit_viewport())
      .key("orbit")
      .on_pointer([](const tui::CanvasPointer& p) { return DeskMsg{msg::OrbitPointer{p}}; })
      .size(scene_size())
      .paint_mode(canvas::PaintMode::Braille);
}

SignalValues signal_values(double t, const DeskPalette& palette) {
  return {t, palette.surface, palette.border, palette.accent, palette.calm};
}

void signal_scene(canvas::Canvas& canvas, double dw, double dh, const SignalValues& v) {
  canvas.background = tui::to_color(v.surface);
  for (double x = 0; x < dw; x += 8) {
    for (const double y : {0.22 * dh, 0.5 * dh, 0.78 * dh}) dot(canvas, x, y, v.border);
  }
  const TuiColor second = tui::lerp_color(v.calm, v.border, 0.35);
  // One step per dot column. At zero width the loop does not run, so the division by dw below is
  // never reached.
  for (int i = 0; i < dw; ++i) {
    const double f = i / dw;
    const double phi = 12 * f + 0.42 * v.t;
    const double y1 = (0.13 * f + 0.48 + 0.18 * std::sin(phi) + 0.065 * std::cos(2.3 * phi)) * dh;
    dot(canvas, i, y1, v.accent);
    dot(canvas, i, y1 - 0.7, v.accent);
    dot(canvas, i, (0.08 * f + 0.32 + 0.13 * std::sin(phi - 1.5)) * dh, second);
    if (i % 3 != 0) continue;
    const std::int64_t top = dot_row(y1);
    // A dotted stem in every third column, from row 2 down to the wave: y1 = 13.6 gives top 13 and
    // dots at rows 2, 6 and 10.
    for (std::int64_t y = 2; y < top; y += 4) dot(canvas, i, static_cast<double>(y), v.border);
  }
}

void live_signal_scene(canvas::Canvas& canvas, double dw, double dh, const SignalValues& v) {
  canvas.background = tui::to_color(v.surface);
  for (double x = 0; x < dw; x += 6) {
    for (const double y : {0.25 * dh, 0.5 * dh, 0.75 * dh}) dot(canvas, x, y, v.border);
  }
  const double turns = 0.17 * v.t;
  // The fraction of the current sweep, which lasts about 5.9 time units. A tiny negative `turns`
  // can round to exactly 1 here, so the clamp keeps the value below 1.
  const double scan = std::clamp(turns - std::floor(turns), 0.0, std::nextafter(1.0, 0.0));
  for (int i = 0; i < dw; ++i) {
    const double f = i / std::max(dw, 1.0);
    const double phi = 18 * f - 2 * v.t;
    // How far the bar has moved on since it passed this column, wrapping at the edge. With the bar
    // at 0.25, a column at 0.05 gives 0.2 and weight 0.84, and one at 0.75 gives 0.5 and weight
    // 0.6. Adding 1 keeps the fmod argument positive.
    const double behind = std::fmod(scan - f + 1, 1.0);
    dot(canvas, i, (0.5 + 0.18 * std::sin(phi) + 0.08 * std::cos(2.1 * phi)) * dh,
        tui::lerp_color(v.border, v.accent, 1 - 0.8 * behind));
    dot(canvas, i, (0.36 + 0.13 * std::sin(0.7 * phi + 0.9)) * dh, v.calm);
    // On a picture 200 dots wide with the bar at 0.5, this covers columns 98 to 102.
    if (std::abs(f - scan) < 0.012) {
      for (int y = 0; y < dh; ++y) dot(canvas, i, y, v.border);
    }
  }
}

}  // namespace vantok::playground::desk
