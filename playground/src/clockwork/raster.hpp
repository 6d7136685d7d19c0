#pragma once
// A small software 3D pipeline that draws the clockwork machine into RGB
// floating-point pixels: orbit camera, perspective projection, depth
// buffer, flat-shaded triangles, depth-biased lines and discs.

#include <cstddef>
#include <vector>

#include "clockwork/machine.hpp"
#include "clockwork/vec3.hpp"
#include "common/float_color.hpp"

namespace vantok::playground::clockwork {

// Float, as the clockwork's geometry.
using RgbF = BasicRgbf<float>;

// Owned by the caller and reused from frame to frame, so the buffers are
// only resized.
struct MachineRaster {
  std::vector<RgbF> colour;  // row-major; clamped only when made bytes
  std::vector<float> depth;  // view depth of the nearest surface
  std::size_t width = 0;
  std::size_t height = 0;
  Vec3 eye;
  Vec3 right;
  Vec3 up;
  Vec3 forward;
  float focal = 0.0f;
};

struct OrbitCamera {
  float yaw = 0.0f;       // radians
  float pitch = 0.0f;     // radians
  float distance = 0.0f;  // world units from the target
};

// One frame of `machine` seen by `camera`; afterwards raster.colour holds
// width × height pixels. Geometry out of range is clipped, never an error.
void rasterize_machine(MachineRaster& raster, std::size_t width, std::size_t height, const Machine& machine,
                       const OrbitCamera& camera);

// The primitives of the pipeline, all depth tested against the raster; the
// camera of the last `aim_camera` holds.
namespace raster {
void aim_camera(MachineRaster& raster, std::size_t width, std::size_t height, const OrbitCamera& camera);
// Drops the triangle unless all three corners are at least 0.1 in front.
void fill_triangle(MachineRaster& raster, Vec3 a, Vec3 b, Vec3 c, RgbF colour);
// Written where no more than 0.012 behind the stored depth.
void draw_line(MachineRaster& raster, Vec3 a, Vec3 b, RgbF colour);
void fill_disc(MachineRaster& raster, Vec3 centre, Vec3 normal, float radius, RgbF colour);
// The lit colour of material `base` with unit normal `n` seen from `at`.
RgbF shade(const MachineRaster& raster, RgbF base, Vec3 n, Vec3 at);
}  // namespace raster

}  // namespace vantok::playground::clockwork
