#pragma once
// Pieces of the voxel flyover that tests check on their own.

#include <cstdint>

#include "voxel/rgbf.hpp"
#include "voxel/vec3.hpp"

namespace vantok::playground::launcher {

// A value in 0..1 from a lattice point and a seed (wrapping 32-bit arithmetic).
double lattice_hash01(std::int32_t a, std::int32_t b, std::int32_t c, std::uint32_t seed);

// The colour of the sky along unit direction `d` seen from `eye` (the eye
// height matters for the clouds): gradient, stars, sun or moon and clouds.
voxel::Rgbf flyover_sky(voxel::Vec3 d, voxel::Vec3 eye, double t, bool night);

// A hit's texel faded into the sky colour by its distance.
voxel::Rgbf flyover_fog(voxel::Rgbf texel, voxel::Rgbf sky, double distance);

}  // namespace vantok::playground::launcher
