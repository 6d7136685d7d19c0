#include "vantok/render/sixel_picture.hpp"

#include <limits>
#include <new>

#include "raster/sixel_encoder.hpp"

namespace vantok::render {

std::expected<std::vector<std::uint8_t>, IoError> encode_sixel_rgba(std::uint16_t width,
                                                                    std::span<const std::uint8_t> rgba,
                                                                    SixelOffset offset) {
  const std::size_t row_bytes = std::size_t{width} * 4;
  if (width == 0 ? !rgba.empty() : rgba.size() % row_bytes != 0) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel picture is not whole rows of RGBA pixels"));
  }
  const std::size_t height = width == 0 ? 0 : rgba.size() / row_bytes;
  if (height > std::numeric_limits<std::uint16_t>::max()) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel picture exceeds 65535 rows"));
  }
  std::vector<std::int16_t> index;
  try {
    index.resize(rgba.size() / 4);
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError(IoError::Kind::OutOfMemory));
  }
  for (std::size_t i = 0; i < index.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    index[i] = p[3] < 128 ? kSixelTransparent : sixel_palette_index({p[0], p[1], p[2]});
  }
  return encode_sixel_indices(width, static_cast<std::uint16_t>(height), offset, index);
}

}  // namespace vantok::render
