#pragma once
// Draws a 3D scene turned about its vertical axis: an isometric projection,
// flat-shaded depth-tested triangles for surfaces, and anti-aliased lines
// (box, axes, curves) kept as fragments that are tested against the surface
// depth and blended back to front at the end.

#include <cstdint>
#include <expected>
#include <vector>

#include "function_plotter/plot/frame.hpp"
#include "function_plotter/plot/pixel_image.hpp"
#include "function_plotter/plot/spatial/spatial_scene.hpp"
#include "vantok/render/raster.hpp"

namespace vantok::playground::function_plotter {

inline constexpr render::Rgb kBoxColour{39, 46, 59};
inline constexpr render::Rgb kAxisColour{115, 130, 151};

struct ProjectedPoint {
  double x = 0;  // pixel position, fractional
  double y = 0;
  double depth = 0;  // larger is nearer the viewer
};

struct LineFragment {
  std::uint32_t pixel;  // row-major index
  double depth;
  double coverage;  // in (0, 1]
  render::Rgb colour;
};

// The working state of one render: surface depth per pixel and the line
// fragments of all pixels in one flat list, in the order they were added.
struct SpatialCanvas {
  std::vector<double> depth;
  std::vector<LineFragment> fragments;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

void draw_segment(SpatialCanvas& canvas, const ProjectedPoint& p0, const ProjectedPoint& p1, render::Rgb colour);
// Blends each pixel's fragments back to front over the picture: lines behind
// the surface vanish, and one colour blends once per pixel.
void composite_fragments(SpatialCanvas& canvas, PixelImage& image);

// `bounds` are in projected units (as `Plot::bounds` gives for a 3D plot).
std::expected<render::Raster, render::RasterError> render_spatial(const SpatialScene& scene, PlotBounds bounds,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  double angle);

}  // namespace vantok::playground::function_plotter
