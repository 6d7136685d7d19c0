/*
 * Draws a Machine in software into the caller's colour and depth buffers. rasterize_machine aims
 * the camera first, which sizes the buffers, resets the depth and stores the view that every later
 * projection reads. The background then overwrites all colours without a depth test, so it has to
 * come before any geometry. Platform, shadows and parts follow, broken down into triangles and
 * lines that are tested against the shared depth buffer.
 */
#include "clockwork/raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/saturate.hpp"

namespace vantok::playground::clockwork {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNear = 0.1f;
constexpr float kLineBias = 0.012f;

// Both are unit vectors pointing toward their light, so the dot product with a unit normal in
// shade is a cosine.
constexpr Vec3 kKeyLight{-0.4147157f, 0.7557042f, 0.5068748f};
constexpr Vec3 kFillLight{0.5883484f, 0.19611612f, -0.7844645f};

constexpr std::array<RgbF, 4> kMaterials{{
    {0.78f, 0.46f, 0.2f},    // brass
    {0.79f, 0.84f, 0.79f},   // steel
    {0.17f, 0.26f, 0.32f},   // blued steel
    {0.25f, 0.91f, 0.94f},   // lamp, unlit
}};
constexpr std::uint8_t kLamp = 3;

struct Projected {
  float x;
  float y;
  float z;
};

// Absent when the point is closer than the near limit.
bool project(const MachineRaster& r, Vec3 p, Projected& out) {
  const Vec3 d = p - r.eye;
  const float z = dot(d, r.forward);
  // Written as a negation so that a NaN depth is rejected too.
  if (!(z >= kNear)) return false;
  // Screen y grows downward, hence the minus; 0.46 puts the camera's target a little above the
  // middle of the picture.
  out = {0.5f * static_cast<float>(r.width) + r.focal * dot(d, r.right) / z,
         0.46f * static_cast<float>(r.height) - r.focal * dot(d, r.up) / z, z};
  return true;
}

// [first, last) of the pixel indices a span of screen coordinates touches.
struct Span {
  std::int64_t first;
  std::int64_t last;
};

// Saturating casts keep huge coordinates from overflowing. A span from 2.3 to 5.1 gives [2, 6);
// one off the left edge, from -9.5 to -3.2, gives first 0 and last -3, which loops zero times.
Span pixel_span(float lo, float hi, std::size_t limit) {
  const auto first = std::max<std::int64_t>(saturate_cast<std::int64_t>(std::floor(lo)), 0);
  const auto last = std::min<std::int64_t>(saturate_cast<std::int64_t>(std::ceil(hi)), static_cast<std::int64_t>(limit));
  return {first, last};
}

// Twice the signed area of a, b and the point. Divided by the same value for the whole triangle,
// it becomes a barycentric weight.
float edge(const Projected& a, const Projected& b, float px, float py) {
  return (b.y - a.y) * (px - a.x) - (b.x - a.x) * (py - a.y);
}

void basis_of(Vec3 axis, Vec3& u, Vec3& w) {
  // A helper nearly parallel to the axis would make the cross product collapse, so axes close to z
  // use x instead. An upright axis gives u along x and w along z.
  const Vec3 q = std::abs(axis.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  u = normalize_or(cross(axis, q), kUp);
  w = normalize_or(cross(u, axis), kUp);
}

RgbF material_colour(const MachineRaster& r, const Part& part, Vec3 n, Vec3 at) {
  const RgbF base = kMaterials[part.kind % kMaterials.size()];
  return part.kind == kLamp ? base : raster::shade(r, base, n, at);
}

void draw_background(MachineRaster& r) {
  if (r.width == 0 || r.height == 0) return;
  const float w = static_cast<float>(r.width);
  const float h = static_cast<float>(r.height);
  for (std::size_t y = 0; y < r.height; ++y) {
    const float dy = static_cast<float>(y) / h - 0.55f;
    const float row_term = 3.0f * dy * dy;
    RgbF* out = &r.colour[y * r.width];
    for (std::size_t x = 0; x < r.width; ++x) {
      const float dx = 2.0f * (static_cast<float>(x) / w - 0.5f);
      // The glow peaks in the middle column, 55 percent down. Depth is left infinite, so any
      // geometry drawn later covers it.
      const float e = std::exp(-(2.0f * dx * dx + row_term));
      out[x] = {0.018f + 0.018f * e, 0.023f + 0.028f * e, 0.035f + 0.039f * e};
    }
  }
}

void draw_platform(MachineRaster& r, const Machine& machine) {
  constexpr int kSectors = 96;
  constexpr float kTop = -0.04f;
  constexpr float kBottom = -0.29f;
  constexpr float kRadius = 3.45f;
  constexpr RgbF kTopColour{0.072f, 0.095f, 0.113f};
  constexpr RgbF kRing{0.2f, 0.19f, 0.15f};
  constexpr RgbF kTick{0.29f, 0.24f, 0.15f};
  constexpr RgbF kMarker{0.24f, 0.59f, 0.61f};
  const auto at = [](float radius, float y, float c, float s) { return Vec3{radius * c, y, radius * s}; };
  for (int k = 0; k < kSectors; ++k) {
    const float a0 = static_cast<float>(k) * kTau / kSectors;
    const float a1 = static_cast<float>(k + 1) * kTau / kSectors;
    const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    raster::fill_triangle(r, {0, kTop, 0}, at(kRadius, kTop, c0, s0), at(kRadius, kTop, c1, s1), kTopColour);
    const RgbF band = raster::shade(r, kMaterials[2], {c0, 0, s0}, at(kRadius, -0.15f, c0, s0));
    raster::fill_triangle(r, at(kRadius, kTop, c0, s0), at(kRadius, kBottom, c0, s0), at(kRadius, kBottom, c1, s1),
                          band);
    raster::fill_triangle(r, at(kRadius, kTop, c0, s0), at(kRadius, kBottom, c1, s1), at(kRadius, kTop, c1, s1),
                          band);
    // Rings and ticks float 0.015 above the top surface and the turning marker 0.017, so the
    // surface doesn't hide them from above.
    for (const float ring : {3.2f, 3.31f}) {
      raster::draw_line(r, at(ring, -0.025f, c0, s0), at(ring, -0.025f, c1, s1), kRing);
    }
    if (k % 4 == 0) raster::draw_line(r, at(2.94f, -0.025f, c0, s0), at(3.1f, -0.025f, c0, s0), kTick);
  }
  const float gamma = 0.08f * static_cast<float>(machine.time);
  const float c = std::cos(gamma), s = std::sin(gamma);
  raster::draw_line(r, at(2.98f, -0.023f, c, s), at(3.18f, -0.023f, c, s), kMarker);
}

void draw_shadows(MachineRaster& r, const Machine& machine) {
  constexpr RgbF kShadow{0.027f, 0.038f, 0.047f};
  for (const Part& part : machine.parts) {
    const Vec3 c = part.pose.center;
    const float radius = std::clamp(0.3f * part.pose.size.x + 0.15f * part.pose.size.y, 0.08f, 0.36f);
    // The offset grows with height and leads away from the key light: a part at y = 2 has its
    // shadow 0.48 along x and -0.4 along z. At y -0.015 it lies above the platform's markings.
    raster::fill_disc(r, {c.x + 0.24f * c.y, -0.015f, c.z - 0.2f * c.y}, kUp, radius, kShadow);
  }
}

void draw_box(MachineRaster& r, const Part& part, Vec3 u, Vec3 w) {
  struct Face {
    std::array<int, 4> corners;
    int axis;   // 0 u, 1 a, 2 w
    float sign;
  };
  static constexpr std::array<Face, 6> kFaces{{{{1, 3, 7, 5}, 0, 1.0f},
                                               {{0, 4, 6, 2}, 0, -1.0f},
                                               {{2, 6, 7, 3}, 1, 1.0f},
                                               {{0, 1, 5, 4}, 1, -1.0f},
                                               {{4, 5, 7, 6}, 2, 1.0f},
                                               {{0, 2, 3, 1}, 2, -1.0f}}};
  const Vec3 centre = part.pose.center;
  const Vec3 a = part.pose.axis;
  const Vec3 size = part.pose.size;
  std::array<Vec3, 8> corner;
  for (int j = 0; j < 8; ++j) {
    // Bits 0, 1 and 2 of j choose the side along u, a and w, so corner 5 is +u, -a, +w. kFaces
    // relies on this numbering.
    corner[j] = centre + u * ((j & 1 ? 0.5f : -0.5f) * size.x) + a * ((j & 2 ? 0.5f : -0.5f) * size.y) +
                w * ((j & 4 ? 0.5f : -0.5f) * size.z);
  }
  const std::array<Vec3, 3> axes{u, a, w};
  for (const Face& face : kFaces) {
    const Vec3 n = axes[face.axis] * face.sign;
    // Skips faces turned away from the eye. The tested plane lies 0.01 from the centre, not on the
    // face, so a face seen from behind can still pass and is left to the depth test.
    if (dot(r.eye - (centre + n * 0.01f), n) < 0.0f) continue;
    const RgbF colour = material_colour(r, part, n, centre);
    const auto& c = face.corners;
    raster::fill_triangle(r, corner[c[0]], corner[c[1]], corner[c[2]], colour);
    raster::fill_triangle(r, corner[c[0]], corner[c[2]], corner[c[3]], colour);
  }
}

void draw_gear(MachineRaster& r, const Part& part, Vec3 u, Vec3 w) {
  constexpr int kRim = 40;
  constexpr RgbF kHubDark{0.08f, 0.13f, 0.15f};
  constexpr RgbF kHubLight{0.47f, 0.7f, 0.71f};
  const Vec3 centre = part.pose.center;
  const Vec3 a = part.pose.axis;
  const float outer = part.pose.size.x;
  const float half = part.pose.size.y / 2.0f;
  const float c = std::cos(part.phase), s = std::sin(part.phase);
  const Vec3 u1 = u * c + w * s;
  const Vec3 w1 = w * c - u * s;
  std::array<Vec3, kRim + 1> rim;
  // Two of every four points reach the full radius, which makes ten teeth. Point 40 repeats point
  // 0, so rim[k + 1] closes the loop without wrapping.
  for (int j = 0; j <= kRim; ++j) {
    const float theta = static_cast<float>(j) * kTau / kRim;
    const float radius = (j % 4 == 1 || j % 4 == 2) ? outer : 0.79f * outer;
    rim[j] = (u1 * std::cos(theta) + w1 * std::sin(theta)) * radius;
  }
  const Vec3 top = centre + a * half;
  const Vec3 bottom = centre - a * half;
  // A cap is drawn only when the eye is beyond its plane; with the eye between both planes, just
  // the side remains.
  const bool bottom_seen = dot(r.eye - bottom, a) < 0.0f;
  const bool top_seen = dot(r.eye - top, a) > 0.0f;
  const RgbF top_colour = material_colour(r, part, a, top);
  const RgbF bottom_colour = material_colour(r, part, -a, bottom);
  for (int k = 0; k < kRim; ++k) {
    const Vec3 o0 = rim[k], o1 = rim[k + 1];
    if (bottom_seen) raster::fill_triangle(r, bottom, bottom + o0, bottom + o1, bottom_colour);
    if (top_seen) raster::fill_triangle(r, top, top + o0, top + o1, top_colour);
    // The sum of two neighbouring rim vectors serves as a plain radial normal, ignoring the slant
    // of the tooth flanks.
    const RgbF side = material_colour(r, part, normalize_or(o0 + o1, kUp), centre);
    raster::fill_triangle(r, top + o0, top + o1, bottom + o1, side);
    raster::fill_triangle(r, top + o0, bottom + o1, bottom + o0, side);
  }
  // The hub discs sit 0.003 and 0.008 outside the cap, because at equal depth the strict test
  // would keep the cap's colour.
  const float d = half + 0.003f;
  if (bottom_seen) {
    raster::fill_disc(r, centre - a * d, -a, 0.32f * outer, kHubDark);
    raster::fill_disc(r, centre - a * (d + 0.005f), -a, 0.13f * outer, kHubLight);
  }
  if (top_seen) {
    raster::fill_disc(r, centre + a * d, a, 0.32f * outer, kHubDark);
    raster::fill_disc(r, centre + a * (d + 0.005f), a, 0.13f * outer, kHubLight);
  }
}

}  // namespace

namespace raster {

void aim_camera(MachineRaster& r, std::size_t width, std::size_t height, const OrbitCamera& camera) {
  const std::size_t count = width * height;
  r.colour.resize(count);
  r.depth.resize(count);
  // Depth has to restart at infinity each frame; colours need no clearing, as the background
  // rewrites them.
  std::fill(r.depth.begin(), r.depth.end(), kInfinity);
  r.width = width;
  r.height = height;
  const Vec3 target{0, 1.1f, 0};
  const float cp = std::cos(camera.pitch);
  r.eye = {camera.distance * std::sin(camera.yaw) * cp, 1.1f + camera.distance * std::sin(camera.pitch),
           camera.distance * std::cos(camera.yaw) * cp};
  r.forward = normalize_or(target - r.eye, kUp);
  // Having no y component keeps the horizon level. At yaw and pitch 0 the eye sits on +z, forward
  // is -z, right is +x and up is +y.
  r.right = normalize_or({-r.forward.z, 0, r.forward.x}, kUp);
  r.up = normalize_or(cross(r.right, r.forward), kUp);
  // The tighter dimension sets the scale: 160 × 90 gives min(144, 168) = 144, while 80 × 90 gives
  // 84.
  r.focal = std::min(1.6f * static_cast<float>(height), 1.05f * static_cast<float>(width));
}

void fill_triangle(MachineRaster& r, Vec3 a, Vec3 b, Vec3 c, RgbF colour) {
  Projected p0, p1, p2;
  if (!project(r, a, p0) || !project(r, b, p1) || !project(r, c, p2)) return;
  const float area = edge(p0, p1, p2.x, p2.y);
  // Rejects slivers and NaN before the division. Either winding is accepted, since the sign of the
  // area cancels out of the weights.
  if (!(std::abs(area) >= 1e-6f)) return;
  const Span columns = pixel_span(std::min({p0.x, p1.x, p2.x}), std::max({p0.x, p1.x, p2.x}), r.width);
  const Span rows = pixel_span(std::min({p0.y, p1.y, p2.y}), std::max({p0.y, p1.y, p2.y}), r.height);
  const float inv_area = 1.0f / area;
  const float iz0 = 1.0f / p0.z, iz1 = 1.0f / p1.z, iz2 = 1.0f / p2.z;
  for (std::int64_t y = rows.first; y < rows.last; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    const std::size_t row = static_cast<std::size_t>(y) * r.width;
    for (std::int64_t x = columns.first; x < columns.last; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float w0 = edge(p1, p2, px, py) * inv_area;
      const float w1 = edge(p2, p0, px, py) * inv_area;
      const float w2 = edge(p0, p1, px, py) * inv_area;
      // The tolerance lets triangles sharing an edge both claim pixels on it, so rounding opens no
      // cracks between them.
      if (w0 < -1e-5f || w1 < -1e-5f || w2 < -1e-5f) continue;
      // 1/z, not z, is linear across the screen: halfway between depths 2 and 6 this gives 1 /
      // (0.25 + 0.083) = 3, not 4.
      const float depth = 1.0f / (w0 * iz0 + w1 * iz1 + w2 * iz2);
      const std::size_t i = row + static_cast<std::size_t>(x);
      if (depth < r.depth[i]) {
        r.depth[i] = depth;
        r.colour[i] = colour;
      }
    }
  }
}

void draw_line(MachineRaster& r, Vec3 a, Vec3 b, RgbF colour) {
  Projected p0, p1;
  if (!project(r, a, p0) || !project(r, b, p1)) return;
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  const auto n = saturate_cast<std::int64_t>(std::ceil(std::max(std::abs(dx), std::abs(dy))));
  // A point just past the near limit can project very far out; dropping such lines bounds the
  // loop, at 160 × 90 to 1000 steps.
  if (n > 4 * static_cast<std::int64_t>(r.width + r.height)) return;
  // At least 1, so a line whose ends coincide on screen draws one pixel instead of dividing by
  // zero.
  const float steps = static_cast<float>(std::max<std::int64_t>(n, 1));
  for (std::int64_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / steps;
    const auto x = saturate_cast<std::int64_t>(std::round(p0.x + dx * t));
    const auto y = saturate_cast<std::int64_t>(std::round(p0.y + dy * t));
    if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(r.width) || y >= static_cast<std::int64_t>(r.height)) continue;
    const float depth = 1.0f / (t / p1.z + (1.0f - t) / p0.z);
    const std::size_t index = static_cast<std::size_t>(y) * r.width + static_cast<std::size_t>(x);
    // The bias lets a line win over a surface it nearly touches. The line's own depth is stored,
    // so the stored value can grow by just under 0.012.
    if (depth < r.depth[index] + kLineBias) {
      r.depth[index] = depth;
      r.colour[index] = colour;
    }
  }
}

void fill_disc(MachineRaster& r, Vec3 centre, Vec3 normal, float radius, RgbF colour) {
  constexpr int kSegments = 16;
  Vec3 e1, e2;
  basis_of(normal, e1, e2);
  Vec3 previous = centre + e1 * radius;
  for (int k = 0; k < kSegments; ++k) {
    const float beta = static_cast<float>(k + 1) * kTau / kSegments;
    const Vec3 next = centre + (e1 * std::cos(beta) + e2 * std::sin(beta)) * radius;
    // Builds a fan of 16 triangles that shows from both sides, because fill_triangle takes either
    // winding.
    fill_triangle(r, centre, previous, next, colour);
    previous = next;
  }
}

RgbF shade(const MachineRaster& r, RgbF base, Vec3 n, Vec3 at) {
  const float diffuse = 0.28f + 0.82f * std::max(dot(n, kKeyLight), 0.0f) + 0.17f * std::max(dot(n, kFillLight), 0.0f);
  const Vec3 to_eye = r.eye - at;
  // Blinn-Phong highlight from the direction halfway between eye and key light; when the eye is at
  // the surface point, up stands in for the missing direction. It is added equally to all
  // channels, so it looks white.
  const Vec3 half = to_eye.length() < 1e-6f ? kKeyLight + kUp : normalize_or(to_eye, kUp) + kKeyLight;
  const float specular = 0.55f * std::pow(std::max(dot(n, normalize_or(half, kUp)), 0.0f), 28.0f);
  return {std::min(base.r * diffuse + specular, 1.0f), std::min(base.g * diffuse + specular, 1.0f),
          std::min(base.b * diffuse + specular, 1.0f)};
}

}  // namespace raster

void rasterize_machine(MachineRaster& r, std::size_t width, std::size_t height, const Machine& machine,
                       const OrbitCamera& camera) {
  raster::aim_camera(r, width, height, camera);
  // Checked after aiming, so a zero size still leaves the raster with matching empty buffers.
  if (width == 0 || height == 0) return;
  draw_background(r);
  draw_platform(r, machine);
  draw_shadows(r, machine);
  for (const Part& part : machine.parts) {
    Vec3 u, w;
    basis_of(part.pose.axis, u, w);
    if (part.spins) {
      draw_gear(r, part, u, w);
    } else {
      draw_box(r, part, u, w);
    }
  }
}

}  // namespace vantok::playground::clockwork
