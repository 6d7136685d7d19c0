#pragma once
// Points and directions in world units, and whole cells of the block grid.

#include <cmath>
#include <cstdint>

#include "common/saturate.hpp"
#include "common/vec3.hpp"

namespace vantok::playground::voxel {

// Double: ray casts and physics cross block boundaries far from the origin.
using Vec3 = BasicVec3<double>;

struct CellPos {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  friend constexpr CellPos operator+(CellPos a, CellPos b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr bool operator==(CellPos, CellPos) = default;
};

// trunc results as 32-bit integers: saturated at the limits, 0 for NaN, so
// no coordinate, however wild, is undefined behaviour.
constexpr std::int32_t saturate_i32(double v) { return saturate_cast<std::int32_t>(v); }

inline std::int32_t floor_i32(double v) { return saturate_i32(std::floor(v)); }

inline CellPos cell_of(Vec3 p) { return {floor_i32(p.x), floor_i32(p.y), floor_i32(p.z)}; }

}  // namespace vantok::playground::voxel
