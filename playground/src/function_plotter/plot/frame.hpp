#pragma once
// The data window of a plot, its mapping onto the pixels of the plot area,
// the series colours, and the number conversions every drawing step uses.

#include <array>
#include <cmath>
#include <cstdint>

#include "vantok/render/style.hpp"

namespace vantok::playground::function_plotter {

struct PlotBounds {
  double x_min = 0;
  double x_max = 0;
  double y_min = 0;
  double y_max = 0;
  friend bool operator==(const PlotBounds&, const PlotBounds&) = default;
};

// The data rectangle being drawn and the pixel rectangle it maps onto
// (edges included, y growing downward).
struct PlotFrame {
  double x_min = 0;
  double x_max = 0;
  double y_min = 0;
  double y_max = 0;
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;

  double px(double x) const;
  double py(double y) const;
};

inline constexpr std::array<render::Rgb, 6> SERIES_COLOURS{{
    {99, 210, 255}, {255, 179, 92}, {146, 231, 151}, {238, 137, 204}, {187, 165, 255}, {255, 231, 123}}};
inline constexpr render::Rgb kBackground{18, 22, 30};

// Grows the bounds so that one data unit spans as many pixels across as down
// over a plot area of the given pixel size (circles stay round); never shrinks.
void widen_to_equal_aspect(PlotBounds& b, double width_px, double height_px);

// Interpolation that stays finite when the span overflows: the halved forms
// take over when b − a is not finite.
double lerp(double a, double b, double s);
double norm(double v, double lo, double hi);
// a + (b − a)·0.5, or 0.5·a + 0.5·b when the difference overflows.
double midpoint(double a, double b);

// Truncates toward zero, saturating; NaN gives 0.
std::int32_t to_i32(double v);
// Rounds half away from zero, then as to_i32.
std::int32_t nearest_i32(double v);
// Truncates; negatives and NaN give 0, saturating at the top.
std::uint64_t to_u64(double v);

}  // namespace vantok::playground::function_plotter
