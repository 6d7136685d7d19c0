#pragma once
// Anti-aliased curves: each curve's strokes collect in a coverage layer,
// where overlapping strokes keep the larger value, and the layer is then
// blended into the picture once in the curve's colour.

#include <cstdint>
#include <vector>

#include "function_plotter/plot/frame.hpp"
#include "function_plotter/plot/pixel_image.hpp"

namespace vantok::playground::function_plotter {

// One f32 per raster pixel, row-major. Each row remembers the columns its
// strokes touched, so compositing and clearing visit only those.
class CoverageLayer {
 public:
  CoverageLayer(std::uint32_t width, std::uint32_t height) : CoverageLayer(width, height, {}) {}
  // Reuses `storage`, whose values must all be 0.0 (as `release` leaves them).
  CoverageLayer(std::uint32_t width, std::uint32_t height, std::vector<float> storage);
  // Clears the layer and hands its storage back for reuse.
  std::vector<float> release() &&;
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return static_cast<std::uint32_t>(touched_.size()); }
  float& operator[](std::size_t index) { return values_[index]; }
  float operator[](std::size_t index) const { return values_[index]; }
  std::size_t size() const { return values_.size(); }

  // Columns [first, last) of a row that may hold coverage; empty when first ≥ last.
  struct Span {
    std::uint32_t first;
    std::uint32_t last;
  };
  Span touched(std::uint32_t row) const { return touched_[row]; }
  void touch(std::uint32_t row, std::uint32_t first, std::uint32_t last);
  // Back to all 0.0, visiting only the touched columns.
  void clear();

 private:
  std::vector<float> values_;
  std::vector<Span> touched_;
  std::uint32_t width_;
};

// Strokes a segment between pixel positions: solid within 0.25 px, fading
// out at 1.25 px, limited to the frame's pixel rectangle.
void stroke_segment(CoverageLayer& layer, double x0, double y0, double x1, double y1, const PlotFrame& frame);
// Cuts the segment to the plot area first; segments with a non-finite end
// draw nothing.
void clip_and_stroke(CoverageLayer& layer, double x0, double y0, double x1, double y1, const PlotFrame& frame);
void composite_layer(const CoverageLayer& layer, PixelImage& image, render::Rgb colour);

}  // namespace vantok::playground::function_plotter
