// Walks the ray from cell to cell (a 3-D digital differential analyser), so a
// ray costs one grid lookup per cell it passes.

#include <array>
#include <cmath>
#include <limits>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {
namespace {

constexpr int kMaxCells = 256;
constexpr double kParallel = 1e-12;

}  // namespace

std::optional<RayHit> World::raycast(Vec3 origin, Vec3 direction, double max_distance, bool stop_at_water) const {
  const std::array<double, 3> o = {origin.x, origin.y, origin.z};
  const std::array<double, 3> d = {direction.x, direction.y, direction.z};
  std::array<std::int32_t, 3> cell = {floor_i32(origin.x), floor_i32(origin.y), floor_i32(origin.z)};
  std::array<std::int32_t, 3> step{};
  std::array<double, 3> next{};
  std::array<double, 3> increment{};
  for (std::size_t a = 0; a < 3; ++a) {
    step[a] = d[a] > 0.0 ? 1 : -1;
    if (std::abs(d[a]) < kParallel) {
      next[a] = increment[a] = std::numeric_limits<double>::infinity();
    } else {
      increment[a] = 1.0 / std::abs(d[a]);
      next[a] = (cell[a] + (d[a] > 0.0 ? 1.0 : 0.0) - o[a]) / d[a];
    }
  }

  double t = 0.0;
  std::array<std::int32_t, 3> normal{};
  for (int i = 0; i < kMaxCells; ++i) {
    if (t > max_distance || !BlockGrid::contains(cell[0], cell[1], cell[2])) return std::nullopt;
    const auto block = static_cast<Block>(blocks.cells()[BlockGrid::index(cell[0], cell[1], cell[2])]);
    if (!is_passable(block) || (block == Block::Water && stop_at_water)) {
      return RayHit{
          .point = origin + direction * t,
          .distance = t,
          .cell = {cell[0], cell[1], cell[2]},
          .normal = {normal[0], normal[1], normal[2]},
          .block = block,
      };
    }
    // Ties go to the later axis.
    const std::size_t a = next[0] < next[1] && next[0] < next[2] ? 0 : next[1] < next[2] ? 1 : 2;
    t = next[a];
    next[a] += increment[a];
    cell[a] += step[a];
    normal = {};
    normal[a] = -step[a];
  }
  return std::nullopt;
}

}  // namespace vantok::playground::voxel
