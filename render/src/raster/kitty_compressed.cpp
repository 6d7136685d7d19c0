#include <new>

#include <fmt/format.h>
#include <zlib.h>

#include "vantok/render/kitty.hpp"

namespace vantok::render {
namespace {

// The pixels as one zlib stream, as the terminal inflates an o=z payload.
std::expected<std::vector<std::uint8_t>, IoError> zlib_pack(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> packed;
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  try {
    packed.resize(size);
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError(IoError::Kind::OutOfMemory, fmt::format("could not pack {} bytes", data.size())));
  }
  if (const int result = compress2(packed.data(), &size, data.data(), static_cast<uLong>(data.size()),
                                   Z_DEFAULT_COMPRESSION);
      result != Z_OK) {
    const auto kind = result == Z_MEM_ERROR ? IoError::Kind::OutOfMemory : IoError::Kind::Other;
    return std::unexpected(IoError(kind, fmt::format("zlib could not pack the image ({})", result)));
  }
  packed.resize(size);
  return packed;
}

}  // namespace

std::expected<void, IoError> write_kitty_compressed_image(std::vector<std::uint8_t>& out, std::uint32_t id,
                                                          std::uint16_t width, std::uint16_t height,
                                                          std::span<const std::uint8_t> rgba,
                                                          std::string_view trailer) {
  if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Kitty RGBA dimensions do not match"));
  }
  auto packed = zlib_pack(rgba);
  if (!packed) return std::unexpected(std::move(packed.error()));
  return write_kitty_transmission(out, format_kitty_transmit_header(id, width, height), *packed, trailer);
}

}  // namespace vantok::render
