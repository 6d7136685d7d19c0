#pragma once
// What a ray cast through the block grid hit.

#include "voxel/block.hpp"
#include "voxel/vec3.hpp"

namespace vantok::playground::voxel {

struct RayHit {
  Vec3 point;       // where the ray entered the hit cell
  double distance;  // ray parameter at that point, in units of the direction's length
  CellPos cell;
  CellPos normal;   // the face entered through; (0, 0, 0) when the ray started in the cell
  Block block;
};

}  // namespace vantok::playground::voxel
