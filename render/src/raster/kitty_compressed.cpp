/*
 * Packs an RGBA picture as a PNG and appends it to `out` as a Kitty transmission under the given
 * image id.
 */
#include "raster/png_image.hpp"
#include "vantok/render/kitty.hpp"

namespace vantok::render {

std::expected<void, IoError> write_kitty_compressed_image(std::vector<std::uint8_t>& out, std::uint32_t id,
                                                          std::uint16_t width, std::uint16_t height,
                                                          std::span<const std::uint8_t> rgba,
                                                          std::string_view trailer) {
  // Computed in std::size_t because 65535 x 65535 x 4 does not fit in 32 bits.
  if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Kitty RGBA dimensions do not match"));
  }
  // Kept per thread: every frame's pictures reuse its memory.
  thread_local std::vector<std::uint8_t> file;
  // Packing comes before any append, so a picture that cannot be packed leaves `out` as it was.
  if (auto packed = png::encode(rgba, width, height, file); !packed) return std::unexpected(std::move(packed.error()));
  return write_kitty_transmission(out, format_kitty_transmit_header(id), file, trailer);
}

}  // namespace vantok::render
