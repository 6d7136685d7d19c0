#pragma once
// Anti-aliased curves: each curve's strokes collect in a coverage layer,
// where overlapping strokes keep the larger value, and the layer is then
// blended into the picture once in the curve's colour.

#include <cstdint>
#include <vector>

#include "function_plotter/plot/frame.hpp"
#include "function_plotter/plot/pixel_image.hpp"

namespace vantok::playground::function_plotter {

class CoverageLayer {
 public:
  CoverageLayer(std::uint32_t width, std::uint32_t height)
      : values_(std::size_t{width} * height, 0.0F), width_(width) {}
  std::uint32_t width() const { return width_; }
  float& operator[](std::size_t index) { return values_[index]; }
  float operator[](std::size_t index) const { return values_[index]; }
  std::size_t size() const { return values_.size(); }
  std::vector<float>& values() { return values_; }

 private:
  std::vector<float> values_;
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
