/*
 * Computes the swallow as a pixel shader without state of its own. gulp_envelope turns the bite's
 * sub-frame into jaw, blush and gulp amounts, and swallow_pixel applies them to one frame pixel at
 * a time. It works backwards: for each target pixel it finds the source pixel to show, so the
 * stretched jaws have no gaps. The regions are tested in a fixed order, the throat first, then the
 * blush, then the mouth.
 */
#include "wavelorn_pet/pet/swallow.hpp"

#include <algorithm>
#include <cmath>

#include "wavelorn_pet/animation/smoothstep.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// clamp(k / n, 0, 1) with k = sub - from saturating at 0.
double ramp(std::uint32_t sub, std::uint32_t from, double n) {
  const double k = sub > from ? static_cast<double>(sub - from) : 0.0;
  return std::clamp(k / n, 0.0, 1.0);
}

// The value must not be negative, because it is converted to an unsigned coordinate.
std::uint32_t nearest(double v) { return static_cast<std::uint32_t>(std::round(v)); }

// The lip line's base height at column x: 190 at the corners, 196 mid-mouth.
double lip_base(double x) {
  const double u = (x - 262.0) / 13.0;
  return std::max(1.0 - u * u, 0.0) * 6.0 + 190.0;
}

Rgba throat(std::size_t frame, std::uint32_t x, std::uint32_t y) {
  // Draws a stepped arch four pixels thick around column 236, its line dropping from 175 to 178
  // and 181 away from the middle. The rest is filled with colours sampled beside it.
  const std::uint32_t d = x > 236 ? x - 236 : 236 - x;
  if (d < 11) {
    const std::uint32_t line = d < 5 ? 175 : d < 9 ? 178 : 181;
    if (y >= line && y < line + 4) return sprite_pixel(frame, 235, 180);
  }
  return y < 187 ? sprite_pixel(frame, 220, std::min<std::uint32_t>(y, 184)) : sprite_pixel(frame, 221, 194);
}

// e and f are the gap's upper and lower edge. The caller passes only y strictly between them, so
// the division for v is sound.
Rgba open_mouth(std::size_t frame, double x, double y, double g, double e, double f, double l, double o, double b) {
  const Rgba lip = sprite_pixel(frame, static_cast<std::uint32_t>(x), nearest(o));
  if (lip[3] == 0) return {0, 0, 0, 0};
  const double v = (y - e) / (f - e);
  // The outline takes 15% of the gap, at most 2.4 pixels: a gap of 10 gives 1.5.
  const bool near_lip = std::min(0.15 * (f - e), 2.4) > std::min(y - e, f - y);
  const bool outline = near_lip && (v < 0.5 || sprite_pixel(frame, nearest(l), nearest(b))[3] > 0);
  Rgba w{0, 0, 0, 0};
  if (outline) {
    w = {29, 23, 57, 255};
  } else if (g < 0.74 - 0.68 * v * (1.0 - v)) {
    // Reached only within the mouth's curved front limit, which is g 0.74 at the lips and 0.57
    // halfway down. Beyond it w stays transparent.
    const double u = (g - 0.48) / 0.3;
    w = v > 0.8 - 0.19 * std::max(1.0 - u * u, 0.0) ? Rgba{235, 146, 158, 255} : Rgba{94, 56, 82, 255};
  }
  // A gap under two pixels is blended with the lip colour, so the mouth does not pop open: a gap
  // of 1 gives half and half.
  const double a = std::min((f - e) * 0.5, 1.0);
  Rgba out{};
  for (std::size_t c = 0; c < 4; ++c) {
    out[c] = static_cast<std::uint8_t>(std::clamp(std::round(a * w[c] + (1.0 - a) * lip[c]), 0.0, 255.0));
  }
  return out;
}

}  // namespace

std::optional<GulpEnvelope> gulp_envelope(std::uint32_t sub) {
  if (sub < 13 || sub > 74) return std::nullopt;
  const auto s = [sub](std::uint32_t from, double n) { return smoothstep(ramp(sub, from, n)); };
  // Two chews: jaw peaks at 1.0 on sub-frame 24, falls back to 0.36 at 36 and peaks again at 0.91
  // on 48.
  const double jaw = 0.36 + 0.64 * s(12, 12) * (1.0 - s(24, 12)) + 0.55 * s(36, 12) * (1.0 - s(48, 12));
  GulpEnvelope envelope;
  envelope.open_x = jaw * s(12, 10) * (1.0 - s(51, 9));
  envelope.open_y = jaw * s(13, 10) * (1.0 - s(52, 8));
  envelope.blush = s(17, 13) * (1.0 - smoothstep(std::max<double>(static_cast<double>(sub) - 69.0, 0.0) / 6.0));
  envelope.gulping = sub >= 59 && sub <= 72;
  return envelope;
}

std::optional<Rgba> swallow_pixel(const GulpEnvelope& envelope, std::size_t frame, std::uint32_t px, std::uint32_t py) {
  if (envelope.gulping && px >= 224 && px <= 247 && py >= 162 && py <= 192) return throat(frame, px, py);
  const double x = px, y = py;
  if (px >= 203 && px <= 227 && py >= 194 && py <= 206) {
    const double u = (x - 215.0) / 12.0, v = (y - 200.0) / 6.0;
    // The ellipse grows with the blush: at 0.25 it has half its full radii, 6 by 3 pixels.
    if (envelope.blush > u * u + v * v) return Rgba{247, 165, 183, 255};
  }
  if (px < 248 || px > 288 || py < 174 || py > 258) return std::nullopt;
  if (envelope.open_x == 0.0 && envelope.open_y == 0.0) return std::nullopt;

  // 0 at the mouth's corner and 1 from column 285 on, so the jaws turn as if hinged at the corner.
  const double g = std::clamp((x - 248.0) / 37.0, 0.0, 1.0);
  const double h = 8.0 * envelope.open_y * g * g;
  const double l = x + h;
  const double o = lip_base(x);
  const double e = o - 7.5 * envelope.open_x * g;
  if (y <= e) {  // the upper jaw, stretched upward
    // At row 174 the source is the pixel itself and at e it is the resting lip, so the stretch
    // joins the untouched frame without a seam.
    const double r = std::clamp((y - 174.0) / (e - 174.0), 0.0, 1.0);
    return sprite_pixel(frame, px, nearest(y + (o - e) * r));
  }
  const double b = lip_base(l);
  const double f = b + 25.0 * envelope.open_y * g;
  if (y < f) return open_mouth(frame, x, y, g, e, f, l, o, b);
  // The lower jaw, stretched downward.
  const double k = std::clamp((258.0 - y) / (258.0 - f), 0.0, 1.0);
  // k runs from 1 at the lip to 0 at row 258, so both the sideways shift and the stretch fade out
  // before the region ends.
  const double shifted = x + h * k;
  return sprite_pixel(frame, nearest(shifted), nearest(y - (f - lip_base(shifted)) * k));
}

}  // namespace vantok::playground::wavelorn_pet
