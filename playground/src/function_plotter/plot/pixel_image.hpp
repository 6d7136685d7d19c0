#pragma once
// The pixels of a picture while it is drawn. The finished picture becomes a
// shared `render::Raster` in one step, so it takes one identity and version
// however many pixels were written.

#include <cstdint>
#include <expected>
#include <vector>

#include "vantok/render/raster.hpp"

namespace vantok::playground::function_plotter {

class PixelImage {
 public:
  // The checks and errors of `render::Raster::create`.
  static std::expected<PixelImage, render::RasterError> create(std::uint32_t width, std::uint32_t height,
                                                               render::Rgb background);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  render::Rgb& operator[](std::size_t index) { return pixels_[index]; }
  render::Rgb operator[](std::size_t index) const { return pixels_[index]; }
  // Ignores positions outside the picture.
  void set_pixel(std::int32_t x, std::int32_t y, render::Rgb colour);

  render::Raster into_raster() &&;

 private:
  PixelImage() = default;
  std::vector<render::Rgb> pixels_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  render::Rgb background_;
};

// A one-pixel line between two pixels, both drawn; the minor coordinate steps
// in 128-bit arithmetic, so no endpoints can overflow it.
void draw_line(PixelImage& image, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               render::Rgb colour);

}  // namespace vantok::playground::function_plotter
