/*
 * Stores a picture as row-major pixels, draws clipped lines into it and finally gives the pixels
 * up as a Raster. create checks the size before allocating, and into_raster depends on that check.
 */
#include "function_plotter/plot/pixel_image.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "vantok/render/panic.hpp"

namespace vantok::playground::function_plotter {

std::expected<PixelImage, render::RasterError> PixelImage::create(std::uint32_t width, std::uint32_t height,
                                                                  render::Rgb background) {
  if (width == 0 || height == 0) return std::unexpected(render::RasterError::EmptyDimensions);
  // Multiplied in 64 bits, as the product of two 32-bit sizes can exceed 32 bits.
  const std::uint64_t count = std::uint64_t{width} * height;
  if (count > render::kMaxRasterPixels) return std::unexpected(render::RasterError::TooManyPixels);
  PixelImage image;
  try {
    image.pixels_.assign(count, background);
  } catch (const std::bad_alloc&) {
    return std::unexpected(render::RasterError::AllocationFailed);
  }
  image.width_ = width;
  image.height_ = height;
  image.background_ = background;
  return image;
}

void PixelImage::set_pixel(std::int32_t x, std::int32_t y, render::Rgb colour) {
  // Negatives are ruled out before the casts to unsigned.
  if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= width_ || static_cast<std::uint32_t>(y) >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = colour;
}

// Moves the pixels out, so the image must not be drawn on afterwards.
render::Raster PixelImage::into_raster() && {
  auto raster = render::Raster::from_pixels(width_, height_, background_, std::move(pixels_));
  if (!raster) panic("a checked pixel store was refused: {}", render::message(raster.error()));
  return std::move(*raster);
}

void draw_line(PixelImage& image, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               render::Rgb colour) {
  const std::int64_t ax = std::int64_t{x1} - x0, ay = std::int64_t{y1} - y0;
  const bool x_major = (ax < 0 ? -ax : ax) >= (ay < 0 ? -ay : ay);
  std::int64_t major0 = x_major ? x0 : y0, major1 = x_major ? x1 : y1;
  std::int64_t minor0 = x_major ? y0 : x0, minor1 = x_major ? y1 : x1;
  // Running upward along the major axis gives the same pixels whichever end comes first.
  if (major1 < major0) {
    std::swap(major0, major1);
    std::swap(minor0, minor1);
  }
  const std::int64_t r = major1 - major0;
  const std::int64_t half = r / 2;
  const std::int64_t sign = minor1 > minor0 ? 1 : (minor1 < minor0 ? -1 : 0);
  const std::int64_t dm = minor1 > minor0 ? minor1 - minor0 : minor0 - minor1;
  const std::int64_t size = x_major ? image.width() : image.height();
  const std::int64_t minor_size = x_major ? image.height() : image.width();
  // Visits only positions inside the image. Each minor position is computed from the line's start,
  // so clipping does not shift the line.
  for (std::int64_t i = std::max<std::int64_t>(major0, 0); i <= std::min(major1, size - 1); ++i) {
    std::int64_t m = minor0;
    if (r != 0) {
      // Rounds to the nearest minor step: from (0,0) to (4,2), y runs 0, 1, 1, 2, 2. The product
      // can approach 2^64, hence 128 bits. When r is 0 both ends coincide and one pixel is drawn.
      const __int128 step = (static_cast<__int128>(half) + static_cast<__int128>(dm) * (i - major0)) / r;
      m = minor0 + sign * static_cast<std::int64_t>(step);
    }
    if (m < 0 || m >= minor_size) continue;
    const std::size_t x = static_cast<std::size_t>(x_major ? i : m), y = static_cast<std::size_t>(x_major ? m : i);
    image[y * image.width() + x] = colour;
  }
}

}  // namespace vantok::playground::function_plotter
