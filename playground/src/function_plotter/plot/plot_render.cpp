/*
 * Draws a plot into a raster of an exact pixel size and keeps the last result. Plot::render
 * settles the x-range for functions and the cache key, then passes a scene to render_spatial or
 * the curves to draw_plane. There the grid goes down first, and the curves take turns in one
 * coverage layer, which is blended into the picture in the curve's colour and cleared for the
 * next. Plots of functions only are traced by pixel column; once a parametric curve is present,
 * functions too are traced by parameter.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "function_plotter/plot/coverage.hpp"
#include "function_plotter/plot/label_font.hpp"
#include "function_plotter/plot/plot.hpp"
#include "function_plotter/plot/spatial/spatial_renderer.hpp"
#include "function_plotter/plot/ticks.hpp"
#include "function_plotter/plot/tracers.hpp"

namespace vantok::playground::function_plotter {
namespace {

constexpr render::Rgb kGridColour{39, 46, 59};
constexpr render::Rgb kAxisLineColour{115, 130, 151};

struct Layout {
  bool labelled;
  PlotFrame frame;
  std::uint64_t x_pixels_per_tick;
  std::uint64_t y_pixels_per_tick;
};

// A labelled picture keeps margins for the tick texts: 160 by 80 pixels leave a plot area of
// 60..152 by 4..66. Smaller pictures drop the labels and use the full area up to the last pixel,
// and a size of 0 is held at 0 rather than -1.
Layout layout_for(const PlotBounds& b, std::uint32_t width, std::uint32_t height) {
  const bool labelled = width >= 160 && height >= 80;
  const double w = width, h = height;
  if (labelled) return {true, {b.x_min, b.x_max, b.y_min, b.y_max, 60, w - 8, 4, h - 14}, 48, 24};
  return {false, {b.x_min, b.x_max, b.y_min, b.y_max, 0, std::max(w - 1, 0.0), 0, std::max(h - 1, 0.0)}, 12, 8};
}

// Zeroed coverage storage kept between renders on this thread, so a frame
// does not pay for allocating and clearing a raster-sized layer; large
// layers are not kept.
constexpr std::size_t kKeptCoverage = std::size_t{1} << 22;
// One buffer for each thread, so renders on different threads do not share it.
std::vector<float>& coverage_scratch() {
  thread_local std::vector<float> storage;
  return storage;
}

// One data unit spans as many pixels across as down, so circles stay round.
void widen_to_equal_aspect(PlotFrame& f) {
  // Only the data ranges change; the pixel edges stay. Sides shorter than a pixel count as one, so
  // the ratio has no zero in it.
  PlotBounds b{f.x_min, f.x_max, f.y_min, f.y_max};
  widen_to_equal_aspect(b, std::max(f.right - f.left, 1.0), std::max(f.bottom - f.top, 1.0));
  f.x_min = b.x_min, f.x_max = b.x_max, f.y_min = b.y_min, f.y_max = b.y_max;
}

// Between 1 and 8: 572 pixels at 48 for each tick give 11, cut to 8, and 30 pixels give 1.
std::uint64_t tick_count(double pixels, std::uint64_t per_tick) {
  const std::uint64_t n = to_u64(pixels);
  return n >= per_tick ? std::min<std::uint64_t>(n / per_tick, 8) : 1;
}

void draw_grid(PixelImage& image, const Layout& layout) {
  const PlotFrame& f = layout.frame;
  const TickSet xs = nice_ticks(f.x_min, f.x_max, tick_count(f.right - f.left, layout.x_pixels_per_tick));
  const TickSet ys = nice_ticks(f.y_min, f.y_max, tick_count(f.bottom - f.top, layout.y_pixels_per_tick));
  const std::int32_t top = to_i32(f.top), bottom = to_i32(f.bottom);
  const std::int32_t left = to_i32(f.left), right = to_i32(f.right);
  const std::int64_t width = image.width();
  for (double v : xs.values) {
    const std::int32_t x = to_i32(f.px(v));
    draw_line(image, x, top, x, bottom, kGridColour);
    if (!layout.labelled) continue;
    const std::string text = format_tick_label(v, xs.step);
    const auto length = static_cast<std::int64_t>(text.size());
    // Centres the label on its grid line at four pixels a character: five characters at x = 100
    // start at 90. The next line then shifts labels that would cross the left or right edge of the
    // picture.
    const std::int64_t lx = std::int64_t{x} - 2 * length;
    const std::int64_t label_x = lx < 0 ? 0 : std::min(lx, std::max<std::int64_t>(width - 4 * length, 0));
    draw_text(image, static_cast<std::int32_t>(label_x), bottom + 5, text);
  }
  for (double v : ys.values) {
    const std::int32_t y = to_i32(f.py(v));
    draw_line(image, left, y, right, y, kGridColour);
    if (!layout.labelled) continue;
    const std::string text = format_tick_label(v, ys.step);
    const std::uint64_t length = text.size();
    // Skips a label that would start left of the picture. With the plot area at 60, 14 characters
    // start exactly at 0 and 15 no longer fit.
    if (4 * length + 4 > to_u64(f.left)) continue;
    draw_text(image, left - 4 - 4 * static_cast<std::int32_t>(length), y - 2, text);
  }
  // The axes come after all grid lines so that none of those crosses over them, and only where
  // zero lies in the window.
  if (f.x_min <= 0 && 0 <= f.x_max) {
    const std::int32_t x0 = nearest_i32(f.px(0));
    draw_line(image, x0, top, x0, bottom, kAxisLineColour);
  }
  if (f.y_min <= 0 && 0 <= f.y_max) {
    const std::int32_t y0 = nearest_i32(f.py(0));
    draw_line(image, left, y0, right, y0, kAxisLineColour);
  }
}

// Driver A: every curve is y = f(x), traced from pixel column to column.
void trace_by_columns(const CompiledFunction& f, CoverageLayer& layer, const PlotFrame& frame) {
  auto sample = [&](double c) {
    // Maps a pixel column back to x: with a frame of 60..152, column 106 is the middle of the
    // range. The lower limit on the divisor avoids 0 / 0 in a frame one column wide.
    const double x = lerp(frame.x_min, frame.x_max, (c - frame.left) / std::max(frame.right - frame.left, 1.0));
    return TracePoint{c, c, frame.py(f(x))};
  };
  TracePoint previous = sample(frame.left);
  // With a single column the loop below has no pair of columns to join, so the one sample is
  // stroked as a dot.
  if (frame.left == frame.right) {
    if (std::isfinite(previous.py) && frame.top <= previous.py && previous.py <= frame.bottom) {
      stroke_segment(layer, frame.left, previous.py, frame.left, previous.py, frame);
    }
  }
  const std::int64_t last = to_i32(frame.right);
  for (std::int64_t c = std::int64_t{to_i32(frame.left)} + 1; c <= last; ++c) {
    const TracePoint next = sample(static_cast<double>(c));
    // A fresh budget for each column, so a steep or broken stretch cannot use up the refinement of
    // the columns after it.
    std::uint32_t budget = kTraceBudget;
    trace_columns(f, layer, frame, previous, next, 0, budget);
    previous = next;
  }
}

// Driver B: curves traced in their parameter, N + 1 samples each.
template <class PointAt, class Trace>
void trace_by_parameter(double p_min, double p_max, std::uint64_t n, const PointAt& point_at, const Trace& trace,
                        const PlotFrame& frame) {
  // Filled by the first sample, which draws nothing; from then on each sample is joined to the one
  // before. n must not be 0, as it divides the parameter range.
  TracePoint previous;
  for (std::uint64_t k = 0; k <= n; ++k) {
    const double p = lerp(p_min, p_max, static_cast<double>(k) / static_cast<double>(n));
    const auto q = point_at(p);
    const TracePoint next{p, frame.px(q.x), frame.py(q.y)};
    if (k > 0) {
      std::uint32_t budget = kTraceBudget;
      trace(previous, next, budget);
    }
    previous = next;
  }
}

std::expected<render::Raster, render::RasterError> draw_plane(const Plot& plot, const PlotBounds& bounds,
                                                              std::uint32_t width, std::uint32_t height,
                                                              double sample_x_min, double sample_x_max) {
  Layout layout = layout_for(bounds, width, height);
  PlotFrame& frame = layout.frame;
  const bool parametric = plot.has_parametric_curve();
  // Has to happen before the grid is drawn, because grid and curves read the same frame and would
  // otherwise disagree on scale.
  if (parametric) widen_to_equal_aspect(frame);
  auto image = PixelImage::create(width, height, kBackground);
  if (!image) return std::unexpected(image.error());
  draw_grid(*image, layout);

  // Takes the buffer out of the scratch slot and leaves an empty vector there until Recycle puts
  // it back.
  CoverageLayer layer(width, height, std::exchange(coverage_scratch(), {}));
  // Declared after the layer and therefore destroyed before it, so the storage can still be moved
  // out on either return below.
  struct Recycle {
    CoverageLayer& layer;
    ~Recycle() {
      if (layer.size() <= kKeptCoverage) coverage_scratch() = std::move(layer).release();
    }
  } recycle{layer};
  // Blending once for each curve keeps its colour from building up where its own segments overlap.
  // The clear keeps its coverage out of the next curve and hands the storage back zeroed.
  auto finish_curve = [&](std::size_t k) {
    composite_layer(layer, *image, SERIES_COLOURS[k]);
    layer.clear();
  };
  // Capped at the number of colours, since k indexes SERIES_COLOURS as well.
  const std::size_t count = std::min(parametric ? plot.curves().size() : plot.functions().size(), SERIES_COLOURS.size());
  if (!parametric) {
    for (std::size_t k = 0; k < count; ++k) {
      trace_by_columns(plot.functions()[k], layer, frame);
      finish_curve(k);
    }
    return std::move(*image).into_raster();
  }
  const double larger = std::isnan(frame.bottom - frame.top) ? frame.right - frame.left
                                                              : std::max(frame.right - frame.left, frame.bottom - frame.top);
  // About one step for each pixel of the longer side: 572 by 400 gives 572 steps, while a 20-pixel
  // thumbnail still gets 64 so that curves keep their shape.
  const std::uint64_t n = std::clamp<std::uint64_t>(to_u64(larger), 64, 4096);
  for (std::size_t k = 0; k < count; ++k) {
    if (const auto* curve = std::get_if<ParametricCurve>(&plot.curves()[k])) {
      trace_by_parameter(curve->t_min(), curve->t_max(), n, *curve,
                         [&](const TracePoint& a, const TracePoint& b, std::uint32_t& budget) {
                           trace_parametric(*curve, layer, frame, a, b, 0, budget);
                         },
                         frame);
    } else {
      const CompiledFunction& f = plot.function_of(std::get<FunctionCurve>(plot.curves()[k]));
      // Functions run over the sample range, which can be narrower than the window.
      trace_by_parameter(sample_x_min, sample_x_max, n, [&f](double x) { return Point2{x, f(x)}; },
                         [&](const TracePoint& a, const TracePoint& b, std::uint32_t& budget) {
                           trace_function(f, layer, frame, a, b, 0, budget);
                         },
                         frame);
    }
    finish_curve(k);
  }
  return std::move(*image).into_raster();
}

}  // namespace

std::expected<render::Raster, render::RasterError> Plot::render(const PlotBounds& bounds, std::uint32_t width,
                                                                std::uint32_t height, double angle) const {
  double sample_x_min = bounds.x_min, sample_x_max = bounds.x_max;
  // Finds the x-range that was asked for when the window was computed. A unit circle plotted with
  // a function over 0..1 gets an x window of about -1.1..1.1, yet the function is still traced
  // over 0..1. With any other window the function spans the window itself.
  if (const auto memo = bounds_memo(); memo && memo->bounds == bounds) {
    sample_x_min = memo->x_min;
    sample_x_max = memo->x_max;
  }
  // A 2D plot ignores the angle, so turning it must not miss the cache; a NaN angle would never
  // match its own key.
  const double angle_key = scene_ && std::isfinite(angle) ? angle : 0.0;
  const RenderKey key{bounds, width, height, sample_x_min, sample_x_max, angle_key};
  auto cache = render_cache_.borrow_mut();
  if (*cache && (*cache)->key == key) return (*cache)->raster;
  // The old picture goes before the new one is drawn, so a failed render leaves the slot empty and
  // the next call tries again.
  cache->reset();
  auto raster = scene_ ? render_spatial(*scene_, bounds, width, height, angle_key)
                       : draw_plane(*this, bounds, width, height, sample_x_min, sample_x_max);
  if (raster) *cache = RenderCacheEntry{key, *raster};
  return raster;
}

}  // namespace vantok::playground::function_plotter
