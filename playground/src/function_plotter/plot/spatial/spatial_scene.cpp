/*
 * Samples each object into a mesh, up to the number of series colours, then fits all meshes into
 * one common box. This takes three passes over the points: find the largest magnitude, divide by
 * it while collecting the box, then centre and scale. Each pass must finish for all meshes before
 * the next, since they share one scale.
 */
#include "function_plotter/plot/spatial/spatial_scene.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "function_plotter/plot/frame.hpp"

namespace vantok::playground::function_plotter {
namespace {

bool is_finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

SpatialMesh sample(const SpatialObject& object, render::Rgb colour) {
  SpatialMesh mesh{{}, false, colour};
  if (const auto* surface = std::get_if<SurfaceObject>(&object)) {
    mesh.is_surface = true;
    mesh.points.reserve(kSurfaceSide * kSurfaceSide);
    for (std::size_t j = 0; j < kSurfaceSide; ++j) {
      // 65 samples span 64 intervals, so j = 0 and j = 64 fall on the two ends.
      const double y = lerp(surface->y_min, surface->y_max, static_cast<double>(j) / 64.0);
      for (std::size_t k = 0; k < kSurfaceSide; ++k) {
        const double x = lerp(surface->x_min, surface->x_max, static_cast<double>(k) / 64.0);
        const double xy[] = {x, y};
        mesh.points.push_back({x, y, surface->function.evaluate(xy)});
      }
    }
  } else {
    const auto& curve = std::get<Param3Object>(object);
    mesh.points.reserve(kCurveSamples);
    for (std::size_t j = 0; j < kCurveSamples; ++j) {
      mesh.points.push_back(curve.function(lerp(curve.t_min, curve.t_max, static_cast<double>(j) / 2048.0)));
    }
  }
  return mesh;
}

}  // namespace

SpatialScene build_scene(std::vector<SpatialObject> objects) {
  SpatialScene scene;
  for (std::size_t i = 0; i < objects.size() && i < SERIES_COLOURS.size(); ++i) {
    scene.meshes.push_back(sample(objects[i], SERIES_COLOURS[i]));
  }
  objects.clear();

  double extent = 0;
  for (const auto& mesh : scene.meshes) {
    for (const auto& p : mesh.points) {
      if (is_finite(p)) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
  }
  // Dividing by the largest magnitude first brings coordinates into [−1, 1], so the box sides
  // below cannot overflow even for values near 1e308.
  const double q = extent > 0 ? extent : 1.0;

  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  Point3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  bool any = false;
  for (auto& mesh : scene.meshes) {
    for (auto& p : mesh.points) {
      if (!is_finite(p)) {
        // One bad coordinate voids the whole point, but it keeps its place because surface cells
        // are found by index.
        p = {nan, nan, nan};
        continue;
      }
      p = {p.x / q, p.y / q, p.z / q};
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      any = true;
    }
  }
  // Without a finite point the box would stay infinite; this one ends as −0.5 to 0.5.
  if (!any) {
    lo = {-1, -1, -1};
    hi = {1, 1, 1};
  }
  double m = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  // A lone point has no extent; dividing by 1 puts it at the origin instead of giving 0/0.
  if (!(m > 0)) m = 1;
  const Point3 c{(hi.x + lo.x) / 2, (hi.y + lo.y) / 2, (hi.z + lo.z) / 2};
  auto place = [&](const Point3& p) { return Point3{(p.x - c.x) / m, (p.y - c.y) / m, (p.z - c.z) / m}; };
  for (auto& mesh : scene.meshes) {
    for (auto& p : mesh.points) p = place(p);
  }
  scene.min = place(lo);
  scene.max = place(hi);
  return scene;
}

}  // namespace vantok::playground::function_plotter
