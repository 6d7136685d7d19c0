/*
 * Turns embedded PNG files into RGBA pixels with libpng's simplified API and caches them per
 * frame. sprite_pixel reads through frame_image, which fills its cache through decode_frame;
 * decode_frame on its own leaves the cache alone.
 */
#include "wavelorn_pet/animation/frame_image.hpp"

#include <png.h>

#include <mutex>

#include "vantok/render/panic.hpp"
#include "wavelorn_pet/animation/embedded_frames.hpp"

namespace vantok::playground::wavelorn_pet {
std::vector<std::uint8_t> decode_frame_png(std::span<const std::uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) vantok::panic("embedded animation PNG");
  // Must be set before PNG_IMAGE_SIZE, which depends on the format: 320 x 320 x 4 gives 409600
  // bytes.
  image.format = PNG_FORMAT_RGBA;
  if (image.width != kFrameEdge || image.height != kFrameEdge) {
    // Releases what the begin call allocated, since finish_read is not reached on this path.
    png_image_free(&image);
    vantok::panic("embedded animation PNG");
  }
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) vantok::panic("embedded animation pixels");
  return pixels;
}

std::vector<std::uint8_t> decode_frame(std::size_t index) {
  if (index >= kFrameCount) vantok::panic("animation frame {} out of range", index);
  return decode_frame_png(embedded_frame_png(index));
}

const std::vector<std::uint8_t>& frame_image(std::size_t index) {
  if (index >= kFrameCount) vantok::panic("animation frame {} out of range", index);
  static std::array<std::once_flag, kFrameCount> decoded;
  static std::array<std::vector<std::uint8_t>, kFrameCount> frames;
  // One flag per frame, so threads wanting different frames do not wait for each other. A filled
  // vector is not changed again, which keeps returned references valid.
  std::call_once(decoded[index], [index] { frames[index] = decode_frame(index); });
  return frames[index];
}

Rgba sprite_pixel(std::size_t frame, std::uint32_t x, std::uint32_t y) {
  if (x >= kFrameEdge || y >= kFrameEdge) vantok::panic("animation pixel ({}, {}) outside the frame", x, y);
  // Pixel (2, 1) starts at (320 + 2) * 4 = 1288. frame_image checks the frame index.
  const std::uint8_t* p = &frame_image(frame)[(static_cast<std::size_t>(y) * kFrameEdge + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace vantok::playground::wavelorn_pet
