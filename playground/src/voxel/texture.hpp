#pragma once
// The procedural colours of the first-person picture: block faces, sky and fog.

#include <cstdint>

#include "voxel/ray_hit.hpp"
#include "voxel/rgbf.hpp"
#include "voxel/vec3.hpp"

namespace vantok::playground::voxel {

// A 32-bit value mixed to a number in 0..1.
double hash_noise(std::uint32_t h);
// Three integers folded into the value `hash_noise` mixes.
std::uint32_t hash_triple(std::int32_t a, std::int32_t b, std::int32_t c);

// The 16 x 16 texture of the face a ray hit, shaded by the face's direction and dimmed at night.
Rgbf block_texel_color(const RayHit& hit, double time, bool night);
// The sky seen along a unit direction from `eye`: gradient, stars, sun or moon, drifting clouds.
Rgbf sky_color(Vec3 direction, Vec3 eye, double time, bool night);
// Where the distance fog starts: nearer faces take none of the sky.
inline constexpr double kFogStart = 22.0;
// Distance fog: nothing nearer than 22 blocks, at most 80 % sky.
Rgbf fog_blend(Rgbf surface, Rgbf sky, double distance);

}  // namespace vantok::playground::voxel
