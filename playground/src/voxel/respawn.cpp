// Back to the spawn pose, in flight so the player can leave whatever was built there.

#include <cstdlib>
#include <optional>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {
namespace {

constexpr double kHighestRespawn = 29.0;

// The first free feet position straight above `feet` (itself included), up to y = 29.
std::optional<Vec3> free_above(const World& world, Vec3 feet) {
  for (; feet.y <= kHighestRespawn; feet.y += 1.0) {
    if (world.free(feet)) return feet;
  }
  return std::nullopt;
}

// Columns in rings around `spawn`, nearest ring first, each searched upwards
// from the spawn height.
std::optional<Vec3> free_near(const World& world, Vec3 spawn) {
  for (int ring = 1; ring < BlockGrid::kWidth; ++ring) {
    for (int dz = -ring; dz <= ring; ++dz) {
      for (int dx = -ring; dx <= ring; ++dx) {
        if (std::abs(dx) != ring && std::abs(dz) != ring) continue;
        if (const auto found = free_above(world, spawn + Vec3{double(dx), 0.0, double(dz)})) return found;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

void World::respawn() {
  if (frozen()) return;
  clear_input();
  const World fresh = generate();
  const Vec3 before = player;
  player = fresh.player;
  yaw = fresh.yaw;
  pitch = fresh.pitch;
  flying = true;
  vertical_velocity = 0.0;
  while (!free(player) && player.y < kHighestRespawn) player.y += 1.0;
  // A spawn column built up to the sky would leave the player inside blocks:
  // look for the nearest column with room instead, else stay put.
  if (!free(player)) player = free_near(*this, fresh.player).value_or(before);
  set_status("Returned to spawn / flight on");
}

}  // namespace vantok::playground::voxel
