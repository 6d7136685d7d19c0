/*
 * Decides whether the player's box fits at a position, and holds small helpers for the view
 * direction, the timed status text and the reset of pending input.
 */
#include "voxel/world.hpp"

#include <cmath>
#include <utility>

namespace vantok::playground::voxel {
namespace {

constexpr double kMinXZ = 0.3;
constexpr double kMaxXZ = 63.7;
constexpr double kMinY = 1.0;
constexpr double kMaxY = 30.0;

}  // namespace

bool World::free(Vec3 feet) const {
  // Written as a negated conjunction so that a NaN coordinate, which fails each comparison, is
  // rejected.
  if (!(feet.x >= kMinXZ && feet.x <= kMaxXZ && feet.z >= kMinXZ && feet.z <= kMaxXZ && feet.y >= kMinY &&
        feet.y <= kMaxY)) {
    return false;
  }
  // Testing just the two edges per axis covers the box only while it is no wider than one block.
  const std::int32_t xs[] = {floor_i32(feet.x - kHalfWidth), floor_i32(feet.x + kHalfWidth)};
  const std::int32_t zs[] = {floor_i32(feet.z - kHalfWidth), floor_i32(feet.z + kHalfWidth)};
  const std::int32_t top = floor_i32(feet.y + kBoxHeight);
  for (std::int32_t y = floor_i32(feet.y); y <= top; ++y) {
    for (const std::int32_t z : zs) {
      for (const std::int32_t x : xs) {
        if (!is_passable(get(x, y, z))) return false;
      }
    }
  }
  return true;
}

Vec3 World::view_direction() const {
  // A unit vector: yaw 0 and pitch 0 give (0, 0, 1), and a growing yaw turns towards +x.
  return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

void World::set_status(std::string text) {
  status = std::move(text);
  status_timer = kStatusSeconds;
}

void World::clear_input() {
  move_input = {};
  look_input = {};
  vertical_input = 0.0;
  // keys.pressed stays as it is; a focus change clears it separately.
  keys.held.clear();
}

}  // namespace vantok::playground::voxel
