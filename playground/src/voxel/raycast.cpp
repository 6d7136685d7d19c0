// Walks the ray from cell to cell (a 3-D digital differential analyser), so a
// ray costs one grid lookup per cell it passes. The renderer casts one ray
// per picture pixel, so the loop keeps each axis in plain variables, moves
// the grid index along with the cell, checks only the axis that moved, and
// gives up on a ray that rises above the highest block.

#include <cmath>
#include <limits>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {
namespace {

constexpr int kMaxCells = 256;
constexpr double kParallel = 1e-12;

struct Axis {
  std::int32_t cell;
  std::int32_t step;
  std::uint32_t limit;   // cells along this axis
  std::ptrdiff_t stride;  // grid index distance of one step
  double next;           // ray parameter of the next boundary crossing
  double increment;      // between two crossings

  bool inside() const { return static_cast<std::uint32_t>(cell) < limit; }
};

Axis axis_of(double origin, double direction, std::int32_t limit, std::ptrdiff_t stride) {
  Axis a{floor_i32(origin), direction > 0.0 ? 1 : -1, static_cast<std::uint32_t>(limit), 0, 0.0, 0.0};
  a.stride = a.step * stride;
  if (std::abs(direction) < kParallel) {
    a.next = a.increment = std::numeric_limits<double>::infinity();
  } else {
    a.increment = 1.0 / std::abs(direction);
    a.next = (a.cell + (direction > 0.0 ? 1.0 : 0.0) - origin) / direction;
  }
  return a;
}

// Crosses the next boundary of `a`, facing the entered cell's face back at
// the ray; false when the ray leaves the grid.
bool cross(Axis& a, double& t, std::ptrdiff_t& index, std::int32_t& normal) {
  t = a.next;
  a.next += a.increment;
  a.cell += a.step;
  index += a.stride;
  normal = -a.step;
  return a.inside();
}

}  // namespace

std::optional<RayHit> World::raycast(Vec3 origin, Vec3 direction, double max_distance, bool stop_at_water) const {
  Axis x = axis_of(origin.x, direction.x, BlockGrid::kWidth, 1);
  Axis y = axis_of(origin.y, direction.y, BlockGrid::kHeight, BlockGrid::index(0, 1, 0));
  Axis z = axis_of(origin.z, direction.z, BlockGrid::kDepth, BlockGrid::index(0, 0, 1));
  if (!x.inside() || !y.inside() || !z.inside()) return std::nullopt;
  // Above the highest block a rising ray, or a level one, meets nothing more;
  // INT32_MAX for the others so the test below never fires for them.
  const std::int32_t top = y.step > 0 || std::isinf(y.next) ? blocks.top_layer() : INT32_MAX;
  if (y.cell > top) return std::nullopt;
  const std::uint8_t* cells = blocks.cells().data();
  std::ptrdiff_t index = static_cast<std::ptrdiff_t>(BlockGrid::index(x.cell, y.cell, z.cell));

  double t = 0.0;
  CellPos normal;
  for (int i = 0; i < kMaxCells; ++i) {
    if (t > max_distance) return std::nullopt;
    const auto block = static_cast<Block>(cells[index]);
    if (block != Block::Air && (block != Block::Water || stop_at_water)) {
      return RayHit{
          .point = origin + direction * t,
          .distance = t,
          .cell = {x.cell, y.cell, z.cell},
          .normal = normal,
          .block = block,
      };
    }
    // Ties go to the later axis.
    normal = {};
    if (x.next < y.next && x.next < z.next) {
      if (!cross(x, t, index, normal.x)) return std::nullopt;
    } else if (y.next < z.next) {
      if (!cross(y, t, index, normal.y) || y.cell > top) return std::nullopt;
    } else {
      if (!cross(z, t, index, normal.z)) return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace vantok::playground::voxel
