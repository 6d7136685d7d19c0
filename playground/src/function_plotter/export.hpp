#pragma once
// PPM pictures of a fixed scene of four 3D plots, written without a
// terminal: one still picture, or 90 frames of one full turn.

#include <array>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "function_plotter/plot/plot.hpp"

namespace vantok::playground::function_plotter {

inline constexpr std::array<std::string_view, 4> EXPORT_PRESETS{
    "surface(sin(x)*cos(y), -pi, pi, -pi, pi)",
    "surface((x^2-y^2)/3, -2, 2, -2, 2)",
    "param3(cos(t), sin(t), t/4, 0, 6*pi)",
    "param3((2+cos(3*t))*cos(2*t), (2+cos(3*t))*sin(2*t), sin(3*t), 0, 2*pi)",
};
inline constexpr int kExportFrames = 90;

struct ExportScene {
  std::array<std::shared_ptr<const Plot>, 4> plots;
  std::array<PlotBounds, 4> bounds;
};

std::expected<ExportScene, std::string> build_export_scene();
// 996 × 516 pixels: the four panels of 480 × 240 in a 2 × 2 layout.
std::expected<render::Raster, render::RasterError> render_export_frame(const ExportScene& scene, double angle);
// "P6" header and the raster's RGB bytes.
std::string encode_ppm(const render::Raster& raster);
// `--frames DIRECTORY` or `--snapshot FILE.ppm`.
Result export_plot(const std::vector<std::string>& args);

}  // namespace vantok::playground::function_plotter
