/*
 * Draws antialiased line segments into a coverage layer and blends that layer onto an image in one
 * colour. clip_and_stroke cuts a segment to the plot frame, stroke_segment writes coverage from 0
 * to 1 and marks the touched span of each row, and composite_layer visits only those spans. The
 * spans also let the layer be cleared cheaply, so its storage can be released and handed to the
 * next layer.
 */
#include "function_plotter/plot/coverage.hpp"

#include <algorithm>
#include <cmath>

namespace vantok::playground::function_plotter {
namespace {

// min and max that ignore a NaN second operand.
double min_of(double a, double b) { return std::isnan(b) ? a : std::min(a, b); }
double max_of(double a, double b) { return std::isnan(b) ? a : std::max(a, b); }

// Moves the channel from old to new by the fraction c: from 100 towards 200 with c = 0.25 gives
// 125.
std::uint8_t blend_channel(std::uint8_t old_value, std::uint8_t new_value, float c) {
  const float v = static_cast<float>(old_value) + (static_cast<float>(new_value) - static_cast<float>(old_value)) * c;
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0F, 255.0F));
}

}  // namespace

CoverageLayer::CoverageLayer(std::uint32_t width, std::uint32_t height, std::vector<float> storage)
    : values_(std::move(storage)), touched_(height, Span{width, 0}), width_(width) {
  // Only elements beyond the old size are zeroed, so recycled storage must arrive zeroed, as
  // release() leaves it.
  values_.resize(std::size_t{width} * height, 0.0F);
}

std::vector<float> CoverageLayer::release() && {
  // Must come before the move, while the values and their spans are still here.
  clear();
  return std::move(values_);
}

// Spans are half-open, and a row keeps one: touching [3, 7) and then [10, 12) gives [3, 12). The
// empty span {width, 0} makes the first min and max take the new values.
void CoverageLayer::touch(std::uint32_t row, std::uint32_t first, std::uint32_t last) {
  Span& span = touched_[row];
  span.first = std::min(span.first, first);
  span.last = std::max(span.last, last);
}

// Zeroes only inside the spans, so coverage written without a touch() would survive into the next
// use.
void CoverageLayer::clear() {
  for (std::uint32_t row = 0; row < touched_.size(); ++row) {
    Span& span = touched_[row];
    if (span.first < span.last) {
      float* line = values_.data() + std::size_t{row} * width_;
      std::fill(line + span.first, line + span.last, 0.0F);
    }
    span = Span{width_, 0};
  }
}

void stroke_segment(CoverageLayer& layer, double x0, double y0, double x1, double y1, const PlotFrame& frame) {
  // Coverage ends 1.25 pixels from the line, so the box grows by that much: x from 10 to 12 gives
  // columns 9 to 13. The frame edges are inclusive.
  const std::int32_t first_x = to_i32(max_of(std::ceil(std::min(x0, x1) - 1.25), frame.left));
  const std::int32_t last_x = to_i32(min_of(std::floor(std::max(x0, x1) + 1.25), frame.right));
  const std::int32_t first_y = to_i32(max_of(std::ceil(std::min(y0, y1) - 1.25), frame.top));
  const std::int32_t last_y = to_i32(min_of(std::floor(std::max(y0, y1) + 1.25), frame.bottom));
  if (first_x > last_x || first_y > last_y) return;
  // Rows and columns outside the layer cannot hold coverage.
  const std::int64_t rows = layer.height();
  const std::int64_t x_begin = std::max<std::int64_t>(first_x, 0);
  const std::int64_t x_end = std::min<std::int64_t>(last_x, std::int64_t{layer.width()} - 1);
  const std::int64_t y_begin = std::max<std::int64_t>(first_y, 0);
  const std::int64_t y_end = std::min<std::int64_t>(last_y, rows - 1);
  const double dx = x1 - x0, dy = y1 - y0;
  const double l2 = dx * dx + dy * dy;
  for (std::int64_t y = y_begin; y <= y_end; ++y) {
    if (x_begin <= x_end) {
      // The span's end is exclusive, hence the + 1.
      layer.touch(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x_begin),
                  static_cast<std::uint32_t>(x_end + 1));
    }
    for (std::int64_t x = x_begin; x <= x_end; ++x) {
      const double fx = static_cast<double>(x), fy = static_cast<double>(y);
      double d = 0;
      // A segment of zero length would divide by zero below; it is drawn as a dot instead.
      if (l2 == 0) {
        d = std::hypot(fx - x0, fy - y0);
      } else {
        // Clamping t to the segment measures pixels past an end from the endpoint itself, which
        // rounds the caps.
        const double t = std::clamp(((fx - x0) * dx + (fy - y0) * dy) / l2, 0.0, 1.0);
        d = std::hypot(fx - x0 - dx * t, fy - y0 - dy * t);
      }
      // Full up to 0.25 pixels from the line, 0.5 at 0.75 and nothing from 1.25 on.
      const float coverage = static_cast<float>(std::clamp(1.25 - d, 0.0, 1.0));
      float& cell = layer[static_cast<std::size_t>(y) * layer.width() + static_cast<std::size_t>(x)];
      // Taking the maximum instead of a sum keeps the joints of connected segments from growing
      // heavier.
      cell = std::max(cell, coverage);
    }
  }
}

void clip_and_stroke(CoverageLayer& layer, double x0, double y0, double x1, double y1, const PlotFrame& frame) {
  const double left = frame.left, right = frame.right, top = frame.top, bottom = frame.bottom;
  if (y0 < top && y1 < top) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (y0 > bottom && y1 > bottom) return;
  if (x0 < left && x1 < left) return;
  if (x0 > right && x1 > right) return;
  // Both ends beyond the same side were rejected above, so an end outside here means x0 and x1
  // differ.
  if (x0 < left || x0 > right) {
    const double x = std::clamp(x0, left, right);
    const double s = norm(x, x0, x1);
    y0 = lerp(y0, y1, s);
    x0 = x;
  }
  if (x1 < left || x1 > right) {
    const double x = std::clamp(x1, left, right);
    const double s = norm(x, x0, x1);
    y1 = lerp(y0, y1, s);
    x1 = x;
  }
  // Cutting in x moves the y values, so the segment may now lie wholly above or below. Rejecting
  // that also keeps y1 - y0 nonzero in the divisions below.
  if ((y0 < top && y1 < top) || (y0 > bottom && y1 > bottom)) return;
  if (y0 < top || y0 > bottom) {
    const double y = std::clamp(y0, top, bottom);
    // With top = 10, a segment from (0, 0) to (20, 40) now starts at x = 0 + 10 / 40 * 20 = 5, y =
    // 10.
    x0 = x0 + (y - y0) / (y1 - y0) * (x1 - x0);
    y0 = y;
  }
  if (y1 < top || y1 > bottom) {
    const double y = std::clamp(y1, top, bottom);
    x1 = x0 + (y - y0) / (y1 - y0) * (x1 - x0);
    y1 = y;
  }
  stroke_segment(layer, x0, y0, x1, y1, frame);
}

void composite_layer(const CoverageLayer& layer, PixelImage& image, render::Rgb colour) {
  const std::uint32_t rows = std::min(layer.height(), image.height());
  for (std::uint32_t row = 0; row < rows; ++row) {
    const auto span = layer.touched(row);
    // Layer and image may differ in size, so the span is cut to the image and each is indexed by
    // its own width. An untouched row starts at the layer's width and ends at 0, so its loop does
    // not run.
    const std::uint32_t last = std::min(span.last, image.width());
    for (std::uint32_t x = span.first; x < last; ++x) {
      const std::size_t i = std::size_t{row} * layer.width() + x;
      const float c = layer[i];
      if (c == 0.0F) continue;
      render::Rgb& pixel = image[std::size_t{row} * image.width() + x];
      pixel = {blend_channel(pixel.r, colour.r, c), blend_channel(pixel.g, colour.g, c),
               blend_channel(pixel.b, colour.b, c)};
    }
  }
}

}  // namespace vantok::playground::function_plotter
