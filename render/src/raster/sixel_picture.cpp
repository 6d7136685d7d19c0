/*
 * Turns a whole RGBA picture into Sixel bytes. It checks the size, maps the pixels to
 * fixed-palette indices on a grid widened by the left offset, and hands that grid to
 * encode_sixel_indices, which adds the top offset as padding rows.
 */
#include "vantok/render/sixel_picture.hpp"

#include <limits>
#include <new>

#include "raster/sixel_encoder.hpp"

namespace vantok::render {

std::expected<std::vector<std::uint8_t>, IoError> encode_sixel_rgba(std::uint16_t width,
                                                                    std::span<const std::uint8_t> rgba,
                                                                    SixelOffset offset) {
  const std::size_t row_bytes = std::size_t{width} * 4;
  // Width 0 is tested first because the remainder would divide by zero; it passes with empty input
  // alone.
  if (width == 0 ? !rgba.empty() : rgba.size() % row_bytes != 0) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel picture is not whole rows of RGBA pixels"));
  }
  const std::size_t height = width == 0 ? 0 : rgba.size() / row_bytes;
  if (height > std::numeric_limits<std::uint16_t>::max()) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel picture exceeds 65535 rows"));
  }
  // The offset's columns go in as transparent pixels: each colour line then
  // starts with one run of blank sixels, its own blank start included.
  const std::size_t stride = std::size_t{offset.left} + width;
  // The encoder takes 16-bit sizes, so this check and the one on rows keep the casts below from
  // cutting a value short.
  if (stride > std::numeric_limits<std::uint16_t>::max()) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel picture with its offset exceeds 65535 columns"));
  }
  std::vector<std::int16_t> index;
  try {
    index.assign(stride * height, kSixelTransparent);
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError(IoError::Kind::OutOfMemory));
  }
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* p = &rgba[y * row_bytes];
    std::int16_t* row = &index[y * stride + offset.left];
    for (std::size_t x = 0; x < width; ++x, p += 4) {
      // Alpha is a plain cut: 128 and up draws the pixel opaque, 127 and below leaves it
      // kSixelTransparent.
      if (p[3] >= 128) row[x] = sixel_palette_index({p[0], p[1], p[2]});
    }
  }
  return encode_sixel_indices(static_cast<std::uint16_t>(stride), static_cast<std::uint16_t>(height), offset.top,
                              index);
}

}  // namespace vantok::render
