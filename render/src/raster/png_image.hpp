#pragma once
// A picture as a PNG file: each row filtered (None, Sub, Up or Paeth, the one
// whose bytes sum least as signed values) before one zlib stream packs them.
// Filtered rows are what lets deflate pack smooth pictures: a gradient's
// bytes all differ, its differences repeat.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "vantok/render/io_error.hpp"

namespace vantok::render::png {

// `rgba` holds width x height pixels of 4 bytes, row-major. A picture whose
// every pixel is opaque is written without its alpha (colour type RGB).
std::expected<std::vector<std::uint8_t>, IoError> encode(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                          std::uint32_t height);

}  // namespace vantok::render::png
