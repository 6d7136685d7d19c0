/*
 * Builds a frame by adding light into a float raster. render_sea sets the size and scale, the
 * background then assigns each pixel, and specks, jellyfish and plankton are laid over it in that
 * order. Shapes are given in sea units, which Painter turns into pixels. All movement follows from
 * the time and from hashes of fixed indices, so no animation state passes from one frame to the
 * next.
 */
#include "jellyfish/sea.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/pcg_hash.hpp"
#include "common/saturate.hpp"

namespace vantok::playground::jellyfish {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct Rgb3 {
  float r, g, b;
};

struct Jellyfish {
  float x0;  // fraction of the sea's width
  float y0;
  float size;
  Rgb3 colour;
  // Radians added to the beat, the drift and the ripples, so the two animals move out of step. It
  // also seeds the tentacle lengths.
  float phase;
};

constexpr std::array<Jellyfish, 2> kJellyfish{{
    {0.71f, 0.39f, 0.23f, {0.96f, 0.38f, 0.51f}, 0.0f},
    {0.29f, 0.34f, 0.25f, {0.25f, 0.75f, 1.0f}, 2.39f},
}};

constexpr Rgb3 kSpeck{0.012f, 0.06f, 0.083f};
constexpr Rgb3 kPlankton{0.2f, 0.58f, 0.7f};

float h(std::uint32_t n) { return unit_hash(n); }

// The remainder with the sign of `a`, moved into [0, |m|).
float wrap(float a, float m) {
  // fmod keeps the sign of its first argument: for a = -0.3 and m = 1.18 it gives -0.3, which the
  // next line lifts to 0.88.
  const float r = std::fmod(a, m);
  return r < 0.0f ? r + std::abs(m) : r;
}

float pow_int(float x, int n) {
  float out = 1.0f;
  for (; n > 0; --n) out *= x;
  return out;
}

std::size_t truncate_index(float v) { return saturate_cast<std::size_t>(v); }

// Sea units to pixels and the one additive primitive.
class Painter {
 public:
  // Scale and height are read here, so both must be set before a Painter is built. dy_ centres the
  // one-unit-high sea vertically: a 115 × 200 raster has scale 100 and dy_ 50.
  explicit Painter(SeaRaster& sea) : sea_(sea), s_(sea.scale), dy_((static_cast<float>(sea.height) - sea.scale) / 2.0f) {}

  float scale() const { return s_; }
  float dy() const { return dy_; }

  // Adds a soft stroke with round ends: a pixel at distance d from the segment gains k ·
  // exp(-d²/r²) of the colour. Strokes that share an end overlap there, so their light adds up.
  void glow(float x0, float y0, float x1, float y1, float width, Rgb3 colour, float k) const {
    const float ax = x0 * s_, ay = y0 * s_ + dy_;
    const float bx = x1 * s_, by = y1 * s_ + dy_;
    // The floor of 0.55 pixels keeps thin strokes from slipping between pixel centres. A width of
    // 0.0018 at scale 100 would be only 0.18 pixels.
    const float r = std::max(width * s_, 0.55f);
    // At 2.5 radii the falloff is exp(-6.25), about 0.002, so cutting the box there leaves no
    // visible edge.
    const float reach = 2.5f * r;
    // Negative bounds become 0 before the conversion to an unsigned index. A stroke wholly outside
    // the raster ends up with an empty range and draws nothing.
    const std::size_t c0 = truncate_index(std::max(std::min(ax, bx) - reach, 0.0f));
    const std::size_t c1 = std::min<std::size_t>(truncate_index(std::max(std::max(ax, bx) + reach + 1.0f, 0.0f)), sea_.width);
    const std::size_t r0 = truncate_index(std::max(std::min(ay, by) - reach, 0.0f));
    const std::size_t r1 = std::min<std::size_t>(truncate_index(std::max(std::max(ay, by) + reach + 1.0f, 0.0f)), sea_.height);
    const float ex = bx - ax, ey = by - ay;
    // The lower limit avoids a division by zero when both ends coincide, as they do for point().
    const float inv_len2 = 1.0f / std::max(ex * ex + ey * ey, 0.0001f);
    const float inv_r2 = 1.0f / (r * r);
    for (std::size_t row = r0; row < r1; ++row) {
      const float py = static_cast<float>(row) + 0.5f - ay;
      ColorF* line = &sea_.pixels[row * sea_.width];
      for (std::size_t column = c0; column < c1; ++column) {
        const float px = static_cast<float>(column) + 0.5f - ax;
        const float u = std::clamp((px * ex + py * ey) * inv_len2, 0.0f, 1.0f);
        const float dx = px - u * ex, dyy = py - u * ey;
        const float g = k * std::exp(-(dx * dx + dyy * dyy) * inv_r2);
        ColorF& p = line[column];
        p[0] += g * colour.r;
        p[1] += g * colour.g;
        p[2] += g * colour.b;
      }
    }
  }

  void point(float x, float y, float width, Rgb3 colour, float k) const { glow(x, y, x, y, width, colour, k); }

  SeaRaster& sea() const { return sea_; }

 private:
  SeaRaster& sea_;
  float s_;
  float dy_;
};

// Assigns instead of adding, which also wipes the previous frame from the reused storage, so it
// has to run before the other painters. It works in fractions of the raster, so the light bands
// stretch with the picture.
void paint_background(SeaRaster& sea, float t) {
  const float sway = 0.6f * std::sin(0.12f * t);
  const float drift = 0.08f * t;
  const float w = static_cast<float>(sea.width);
  const float hgt = static_cast<float>(sea.height);
  for (std::size_t y = 0; y < sea.height; ++y) {
    const float f = static_cast<float>(y) / hgt;
    const float depth = 1.0f - f;
    ColorF* line = &sea.pixels[y * sea.width];
    for (std::size_t x = 0; x < sea.width; ++x) {
      const float u = static_cast<float>(x) / w;
      const float a = std::max(std::sin(17.0f * u + 2.5f * f + sway), 0.0f);
      const float b = std::max(std::sin(31.0f * u + 3.0f * f - drift), 0.0f);
      // The high powers narrow each sine lobe into a thin ray: 0.9 to the 12th is about 0.28.
      // depth is 1 at the top row, so the squared factor leaves a quarter of the light halfway
      // down.
      const float c = depth * depth * (pow_int(a, 12) + 0.5f * pow_int(b, 18));
      const float v = std::max(1.0f - 1.8f * (u - 0.5f) * (u - 0.5f), 0.2f);
      line[x] = {(0.012f * c + 0.008f) * v, (0.075f * c + 0.052f * depth + 0.024f) * v,
                 (0.1f * c + 0.075f * depth + 0.065f) * v};
    }
  }
}

void paint_specks(const Painter& paint, float t, float extent) {
  for (std::uint32_t k = 0; k < 12; ++k) {
    const float x = speck_x(k, t, extent);
    const float y = 0.5f + 0.15f * h(k + 400) + 0.025f * std::sin(5.0f * x + 0.45f * t);
    paint.glow(x - 0.013f, y, x + 0.009f, y, 0.0018f, kSpeck, 1.0f);
    paint.glow(x - 0.013f, y, x - 0.02f, y - 0.006f, 0.0015f, kSpeck, 1.0f);
  }
}

void paint_tentacles(const Painter& paint, const Jellyfish& jelly, const JellyMotion& m, std::uint32_t salt, float t) {
  const float v = jelly.size;
  for (std::uint32_t j = 0; j < 11; ++j) {
    const float length = (0.7f * h(j + salt) + 1.3f) * v;
    // Spreads the roots evenly over 84% of the bell's radius on both sides: j = 0 is the left end,
    // 5 the centre and 10 the right end.
    const float offset = (2.0f * static_cast<float>(j) / 10.0f - 1.0f) * 0.84f * m.radius;
    float px = m.centre_x + offset, py = m.centre_y;
    for (int n = 1; n <= 48; ++n) {
      const float i = static_cast<float>(n) / 48.0f;
      // sway has the sign of the sideways velocity, so subtracting it makes the tentacles trail
      // behind the drift. The wave is scaled by i below, which keeps the root attached while the
      // tip swings most.
      const float wave = 0.65f * std::sin(9.0f * i - 1.8f * t + jelly.phase + 0.3f * static_cast<float>(j)) - 0.65f * m.sway;
      const float x = m.centre_x + offset * (1.0f - 0.32f * i) + v * i * wave;
      const float y = m.centre_y + i * length;
      // Falls to zero at i = 1, so a tentacle fades out instead of ending abruptly.
      const float k = std::pow(1.0f - i, 0.55f) * (0.34f + 0.12f * std::sin(-6.0f * i + 1.9f * t + jelly.phase));
      paint.glow(px, py, x, y, 0.014f * v, jelly.colour, k);
      px = x;
      py = y;
    }
  }
}

void paint_oral_arms(const Painter& paint, const Jellyfish& jelly, const JellyMotion& m, float t) {
  const float v = jelly.size;
  for (int arm = 0; arm < 4; ++arm) {
    // Gives -1.5, -0.5, 0.5 and 1.5. The same value places the root, shifts the ripple and sets
    // the length, from 1.07 to 1.43 sizes.
    const float c = static_cast<float>(arm) - 1.5f;
    const float root = m.centre_x + 0.2f * m.radius * c;
    float px = root, py = m.centre_y;
    for (int n = 1; n <= 42; ++n) {
      const float g = static_cast<float>(n) / 42.0f;
      const float taper = 1.0f - 0.7f * g;
      const float x = root + v * g * (0.48f * std::sin(13.0f * g - 1.8f * t + c) - 0.45f * m.sway);
      const float y = m.centre_y + v * g * (1.25f + 0.12f * c);
      const float width = (0.045f + 0.023f * std::sin(43.0f * g + 2.0f * c - t)) * v * taper;
      paint.glow(px, py, x, y, width, jelly.colour, 0.25f * taper);
      px = x;
      py = y;
    }
  }
}

// Fills the bell pixel by pixel instead of with glow strokes, because it also dims what lies
// behind. q runs from -1 to 1 across the bell; z is -1 at the crown and 0 at the centre line.
void paint_bell(const Painter& paint, const Jellyfish& jelly, const JellyMotion& m) {
  SeaRaster& sea = paint.sea();
  const float s = paint.scale();
  const float radius = s * m.radius;
  const float cx = s * m.centre_x;
  const float cy = s * m.centre_y + paint.dy();
  const float hp = s * m.height;
  const std::size_t c0 = truncate_index(std::max(cx - radius - 2.0f, 0.0f));
  const std::size_t c1 = std::min<std::size_t>(truncate_index(cx + radius + 2.0f), sea.width);
  const std::size_t r0 = truncate_index(std::max(cy - hp - 2.0f, 0.0f));
  // The lower edge reaches at most 0.155 of the height, and the height at most 1.13 radii. That is
  // about 0.175 radii, within the 0.22 allowed here.
  const std::size_t r1 = std::min<std::size_t>(truncate_index(cy + 0.22f * radius + 2.0f), sea.height);
  for (std::size_t row = r0; row < r1; ++row) {
    const float z = (static_cast<float>(row) + 0.5f - cy) / hp;
    for (std::size_t column = c0; column < c1; ++column) {
      const float q = (static_cast<float>(column) + 0.5f - cx) / radius;
      if (std::abs(q) > 1.0f) continue;
      const float e = std::sqrt(std::max(1.0f - q * q, 0.0f));
      if (z < -e) continue;
      const float lower = 0.025f * std::cos(34.0f * q + jelly.phase) + 0.13f * e;
      if (z > lower) continue;
      // Measured from the middle of the bell's base with 0 pointing straight up, so the ribs fan
      // out towards the dome.
      const float angle = std::atan2(q, -0.8f * z);
      const float inner = std::exp(-((2.6f * q) * (2.6f * q) + (3.5f * (z + 0.25f)) * (3.5f * (z + 0.25f))));
      // Multiplying by hp turns the distance from the outline into pixels, so the bright edge
      // stays equally thin at any scale.
      const float top_arg = (e + z) * hp / 1.8f;
      const float rim_arg = (z - lower) * hp / 1.5f;
      const float top = std::exp(-(top_arg * top_arg));
      const float rim = std::exp(-(rim_arg * rim_arg));
      // The even power makes the negative peaks of the cosine as bright as the positive ones.
      const float ribs = pow_int(std::cos(9.0f * angle + 0.2f * jelly.phase), 12);
      const float bright = 0.48f * top + 0.13f + 0.46f * rim + 0.11f * ribs + inner * (0.15f * m.pulse + 0.3f);
      ColorF& p = sea.pixels[row * sea.width + column];
      // Keeps 76% of the light already there, so the tentacles and arms painted earlier shine
      // through the bell.
      p[0] = 0.76f * p[0] + bright * jelly.colour.r;
      p[1] = 0.76f * p[1] + bright * jelly.colour.g;
      p[2] = 0.76f * p[2] + bright * jelly.colour.b;
    }
  }
}

void paint_rim_and_gonads(const Painter& paint, const Jellyfish& jelly, const JellyMotion& m, float t) {
  const float v = jelly.size;
  for (int n = 0; n <= 64; ++n) {
    const float a = kPi * static_cast<float>(n) / 64.0f;
    paint.point(m.centre_x + m.radius * std::cos(a), m.centre_y + 0.1f * m.radius * std::sin(a), 0.018f * v,
                jelly.colour, 0.21f + 0.1f * std::sin(12.0f * a + 1.9f * t + jelly.phase));
  }
  for (int loop = 0; loop < 4; ++loop) {
    const float a = static_cast<float>(loop) * kPi / 2.0f + 0.4f;
    const float gx = m.centre_x + 0.24f * m.radius * std::cos(a);
    const float gy = m.centre_y - 0.24f * m.height + 0.1f * m.radius * std::sin(a);
    // Starts at the loop's point for b = 0, so the first stroke joins on. Each loop covers 1.65π,
    // or 297 degrees, and stays open.
    float px = gx + 0.11f * m.radius, py = gy;
    for (int n = 1; n <= 16; ++n) {
      const float b = static_cast<float>(n) / 16.0f * 1.65f * kPi;
      const float x = gx + 0.11f * m.radius * std::cos(b);
      const float y = gy + 0.065f * m.radius * std::sin(b);
      paint.glow(px, py, x, y, 0.014f * v, jelly.colour, 0.32f);
      px = x;
      py = y;
    }
  }
}

// The order sets the layering: halo, tentacles and arms come before the bell and are dimmed by it,
// while the rim and loops come after and keep their full light.
void paint_jellyfish(const Painter& paint, std::size_t which, float t, float extent) {
  const Jellyfish& jelly = kJellyfish[which];
  const JellyMotion m = jellyfish_motion(which, t, extent);
  paint.point(m.centre_x, m.centre_y, 1.7f * m.radius, jelly.colour, 0.065f);
  // The salts are 0 and 23. With eleven tentacles each, the two animals use separate hash inputs,
  // 0 to 10 and 23 to 33.
  paint_tentacles(paint, jelly, m, static_cast<std::uint32_t>(std::floor(10.0f * jelly.phase)), t);
  paint_oral_arms(paint, jelly, m, t);
  paint_bell(paint, jelly, m);
  paint_rim_and_gonads(paint, jelly, m, t);
}

void paint_plankton(const Painter& paint, float t, float extent) {
  for (std::uint32_t i = 0; i < 45; ++i) {
    const float fi = static_cast<float>(i);
    const float x = h(i) * extent + 0.012f * std::sin(0.18f * t + fi);
    const float speed = 0.012f * h(i + 90) + 0.007f;
    // y shrinks with time, so plankton rises. The wrap length 1.18 less 0.09 puts the jump 0.09
    // units outside the unit-high sea at either end.
    const float y = wrap(h(i + 180) - speed * t, 1.18f) - 0.09f;
    const float twinkle = std::sin(fi + 0.7f * t);
    paint.point(x, y, 0.002f * h(i + 270) + 0.002f, kPlankton, 0.25f * twinkle * twinkle + 0.15f);
  }
}

}  // namespace

// which indexes the table directly and must be 0 or 1.
JellyMotion jellyfish_motion(std::size_t which, float t, float extent) {
  const Jellyfish& jelly = kJellyfish[which];
  const float b = jelly.phase;
  const float beat = (std::sin(1.9f * t + b) + 1.0f) / 2.0f;
  // Cubing makes the contraction short and the rest long: a beat of 0.5 gives a pulse of only
  // 0.125. A full pulse narrows the bell by 32%, makes it taller and lifts it.
  const float p = beat * beat * beat;
  const float radius = jelly.size * (1.0f - 0.32f * p);
  return {(jelly.x0 + 0.07f * std::sin(0.42f * t + b)) * extent,
          jelly.y0 + 0.1f * std::sin(0.65f * t + b) - 0.2f * jelly.size * p,
          p,
          radius,
          (0.55f * p + 0.58f) * radius,
          std::cos(0.42f * t + b)};
}

JellyLook jellyfish_look(std::size_t which) {
  const Jellyfish& jelly = kJellyfish[which];
  return {jelly.size, {jelly.colour.r, jelly.colour.g, jelly.colour.b}};
}

float speck_x(std::uint32_t k, float t, float extent) {
  return wrap(0.42f * h(k + 300) + 0.018f * t, 0.5f + extent) - 0.25f;
}

void render_sea(SeaRaster& sea, std::uint64_t width, std::uint64_t height, double seconds) {
  const float t = static_cast<float>(seconds);
  sea.width = width;
  sea.height = height;
  // Fits at least 1.15 units across and one unit down. A 230 × 100 raster gets min(200, 100) =
  // 100, and so an extent of 2.3.
  sea.scale = std::max(std::min(static_cast<float>(width) / 1.15f, static_cast<float>(height)), 1.0f);
  sea.pixels.resize(width * height);
  if (width == 0 || height == 0) return;
  const float extent = static_cast<float>(width) / sea.scale;
  const Painter paint(sea);
  paint_background(sea, t);
  paint_specks(paint, t, extent);
  for (std::size_t which = 0; which < kJellyfish.size(); ++which) paint_jellyfish(paint, which, t, extent);
  paint_plankton(paint, t, extent);
}

}  // namespace vantok::playground::jellyfish
