#pragma once
// A parsed plot text: its compiled functions and 2D curves, or its sampled
// 3D scene, shared read-only as `std::shared_ptr<const Plot>`. Only its two
// slots change: the last rendered picture and the bounds memo. Other parts of
// the program (the launcher's previews) call parse, bounds and render.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "function_plotter/plot/expression.hpp"
#include "function_plotter/plot/frame.hpp"
#include "function_plotter/plot/spatial/spatial_scene.hpp"
#include "vantok/render/raster.hpp"
#include "vantok/tui/borrow.hpp"

namespace vantok::playground::function_plotter {

struct Point2 {
  double x = 0;
  double y = 0;
};

// y = f(x): the position of its function in `Plot::functions`.
struct FunctionCurve {
  std::size_t index = 0;
};

// A polar curve (θ ↦ (r(θ)·cos θ, r(θ)·sin θ)) or a param curve
// (t ↦ (x(t), y(t)), x first) over a finite, increasing range.
class ParametricCurve {
 public:
  static ParametricCurve polar(CompiledFunction radius, double t_min, double t_max);
  static ParametricCurve param(CompiledFunction x, CompiledFunction y, double t_min, double t_max);
  Point2 operator()(double t) const;
  double t_min() const { return t_min_; }
  double t_max() const { return t_max_; }

 private:
  ParametricCurve(CompiledFunction first, std::optional<CompiledFunction> second, double t_min, double t_max)
      : first_(std::move(first)), second_(std::move(second)), t_min_(t_min), t_max_(t_max) {}
  CompiledFunction first_;
  std::optional<CompiledFunction> second_;  // absent for a polar curve
  double t_min_;
  double t_max_;
};

using Curve = std::variant<FunctionCurve, ParametricCurve>;

// What the last picture was drawn for; NaN anywhere never matches.
struct RenderKey {
  PlotBounds bounds;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double sample_x_min = 0;
  double sample_x_max = 0;
  double angle = 0;
  friend bool operator==(const RenderKey&, const RenderKey&) = default;
};

struct RenderCacheEntry {
  RenderKey key;
  render::Raster raster;
};

// The bounds last returned for a plot with a parametric curve, and the
// x-range they were computed for.
struct BoundsMemo {
  PlotBounds bounds;
  double x_min = 0;
  double x_max = 0;
};

class Plot {
 public:
  Plot(std::vector<CompiledFunction> functions, std::vector<Curve> curves, std::optional<SpatialScene> scene)
      : functions_(std::move(functions)), curves_(std::move(curves)), scene_(std::move(scene)) {}

  // One to six pieces separated by ";"; the first problem as one message.
  static std::expected<std::shared_ptr<const Plot>, std::string> parse(std::string_view text);

  // The data window for an x-range (3D plots ignore it). Writes the bounds
  // memo of a plot with a parametric curve.
  PlotBounds bounds(double x_min, double x_max) const;

  // The plot drawn at an exact pixel size on the background (18, 22, 30);
  // the angle turns 3D plots. The same inputs hand back the same raster.
  std::expected<render::Raster, render::RasterError> render(const PlotBounds& bounds, std::uint32_t width,
                                                            std::uint32_t height, double angle) const;

  const std::vector<CompiledFunction>& functions() const { return functions_; }
  const std::vector<Curve>& curves() const { return curves_; }
  const std::optional<SpatialScene>& scene() const { return scene_; }
  bool is_spatial() const { return scene_.has_value(); }
  bool has_parametric_curve() const;
  // The function of a function curve; an index outside `functions` stops the program.
  const CompiledFunction& function_of(const FunctionCurve& curve) const;
  std::optional<BoundsMemo> bounds_memo() const { return *bounds_memo_.borrow(); }

 private:
  std::vector<CompiledFunction> functions_;
  std::vector<Curve> curves_;
  std::optional<SpatialScene> scene_;
  tui::BorrowCell<std::optional<RenderCacheEntry>> render_cache_;
  tui::BorrowCell<std::optional<BoundsMemo>> bounds_memo_;
};

}  // namespace vantok::playground::function_plotter
