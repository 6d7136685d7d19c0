// The sky behind the blocks, and the fog that blends distant faces into it.

#include <algorithm>
#include <cmath>

#include "voxel/texture.hpp"

namespace vantok::playground::voxel {
namespace {

struct Palette {
  Rgbf horizon;
  Rgbf zenith;
  Rgbf disk;  // sun by day, moon by night
  Rgbf cloud;
};

constexpr Palette kDay{{184, 215, 241}, {97, 166, 232}, {255, 246, 188}, {242, 245, 232}};
constexpr Palette kNight{{41, 52, 85}, {13, 21, 47}, {219, 226, 221}, {66, 74, 99}};
constexpr Rgbf kStar{205, 219, 236};

constexpr double kCloudHeight = 24.0;
constexpr double kCloudDrift = 0.22;  // blocks per second along +x
constexpr std::uint32_t kCloudSalt = 0xA5239E1Fu;

bool is_star(Vec3 d) {
  return hash_noise(hash_triple(saturate_i32(500.0 * d.x), saturate_i32(500.0 * d.y), saturate_i32(500.0 * d.z))) >
         0.998;
}

// The disk sits in a fixed direction of the world, not relative to the view.
bool in_disk(Vec3 d) { return std::abs(d.x - 0.43) < 0.065 && d.z > 0.5 && std::abs(d.y - 0.29) < 0.065; }

}  // namespace

Rgbf sky_color(Vec3 direction, Vec3 eye, double time, bool night) {
  const Vec3 d = direction;
  if (night && d.y > 0.12 && is_star(d)) return kStar;
  const Palette& palette = night ? kNight : kDay;

  Rgbf color = mix(palette.horizon, palette.zenith, std::clamp(1.2 * d.y, 0.0, 1.0));
  if (in_disk(d)) color = palette.disk;
  if (d.y > 0.035) {
    const double distance = (kCloudHeight - eye.y) / d.y;
    if (distance > 0.0 && distance < 170.0) {
      // Cells of 9 x 6 blocks, near ones solid, far ones fading into the sky.
      const std::int32_t column = floor_i32((eye.x + d.x * distance + kCloudDrift * time) / 9.0);
      const std::int32_t row = floor_i32((eye.z + d.z * distance) / 6.0);
      if (hash_noise(hash_triple(column, 0, row) ^ kCloudSalt) > 0.56) {
        color = mix(palette.cloud, color, std::min(distance / 220.0, 0.7));
      }
    }
  }
  return color;
}

Rgbf fog_blend(Rgbf surface, Rgbf sky, double distance) {
  return mix(surface, sky, std::clamp((distance - kFogStart) / 44.0, 0.0, 0.8));
}

}  // namespace vantok::playground::voxel
