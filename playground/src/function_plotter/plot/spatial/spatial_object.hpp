#pragma once
// 3D definitions of a plot text: "surface(z, xmin, xmax, ymin, ymax)" and
// "param3(x, y, z, tmin, tmax)".

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "function_plotter/plot/expression.hpp"

namespace vantok::playground::function_plotter {

struct Point3 {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const Point3&, const Point3&) = default;
};

// A 3D curve's point at t: x(t), then y(t), then z(t).
class Param3Point {
 public:
  Param3Point(CompiledFunction x, CompiledFunction y, CompiledFunction z)
      : x_(std::move(x)), y_(std::move(y)), z_(std::move(z)) {}
  Point3 operator()(double t) const;

 private:
  CompiledFunction x_, y_, z_;
};

struct SurfaceObject {
  BoundExpression function;  // bound to x, then y
  double x_min, x_max, y_min, y_max;
};

struct Param3Object {
  Param3Point function;
  double t_min, t_max;
};

using SpatialObject = std::variant<SurfaceObject, Param3Object>;

// nullopt: the text is no 3D definition; an error text: it is one, but wrong.
std::expected<std::optional<SpatialObject>, std::string> parse_spatial(std::string_view text);
// The range read from pieces i and i + 1.
std::expected<std::pair<double, double>, std::string> parse_spatial_range(std::span<const std::string_view> pieces,
                                                                          std::size_t i);
// Finite, increasing, with a finite span.
bool is_valid_range(double min, double max);

}  // namespace vantok::playground::function_plotter
