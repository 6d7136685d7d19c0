#pragma once
// A 3D plot's objects sampled once into points, scaled into a box centred on
// the origin whose longest side is 1. Turning the view only re-projects them.

#include <vector>

#include "function_plotter/plot/spatial/spatial_object.hpp"
#include "vantok/render/style.hpp"

namespace vantok::playground::function_plotter {

inline constexpr std::size_t kSurfaceSide = 65;    // samples per side of a surface grid
inline constexpr std::size_t kCurveSamples = 2049;  // samples of a 3D curve

struct SpatialMesh {
  // A surface: 65 × 65 points, row j (y) outer, column k (x) inner; a curve:
  // 2049 points in t order. A non-finite sample is (NaN, NaN, NaN) in place.
  std::vector<Point3> points;
  bool is_surface = false;
  render::Rgb colour;
};

struct SpatialScene {
  std::vector<SpatialMesh> meshes;
  Point3 min;
  Point3 max;
};

// Samples the objects (at most six, in order) and releases their functions.
SpatialScene build_scene(std::vector<SpatialObject> objects);

}  // namespace vantok::playground::function_plotter
