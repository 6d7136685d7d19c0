#pragma once
// Pieces of the voxel flyover that tests check on their own.

#include "voxel/rgbf.hpp"

namespace vantok::playground::launcher {

// A hit's texel faded into the sky colour by its distance.
voxel::Rgbf flyover_fog(voxel::Rgbf texel, voxel::Rgbf sky, double distance);

}  // namespace vantok::playground::launcher
